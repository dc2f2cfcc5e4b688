// Installs Qt's base translations for the system locale when they are available, and the
// program's own, built in.
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace {

// Installs translator for the life of app once it has loaded.
void install(QCoreApplication& app, std::unique_ptr<QTranslator> translator, bool loaded) {
    if (loaded) {
        translator->setParent(&app);
        QCoreApplication::installTranslator(translator.release());
    }
}

} // namespace

void loadToolkitTranslations(QCoreApplication& app) {
    auto translator = std::make_unique<QTranslator>();
    const bool loaded =
        translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    install(app, std::move(translator), loaded);
}

bool loadProgramTranslations(QCoreApplication& app) {
    auto translator = std::make_unique<QTranslator>();
    const bool loaded = translator->load(QStringLiteral(":/i18n/norvale-finder_en.qm"));
    install(app, std::move(translator), loaded);
    return loaded;
}
