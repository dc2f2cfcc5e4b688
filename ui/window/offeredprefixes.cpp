// Reads the machine's prefixes through the engine and words them for the list of offers.
#include "offeredprefixes.h"

#include "discovery/localsubnet.h"

#include <QCoreApplication>

namespace {

constexpr char16_t kLeftToRightIsolate = u'\u2066';
constexpr char16_t kRightToLeftIsolate = u'\u2067';
constexpr char16_t kFirstStrongIsolate = u'\u2068';
constexpr char16_t kPopIsolate = u'\u2069';

bool isBidiControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

QString tr(const char* text) {
    return QCoreApplication::translate("OfferedPrefixes", text);
}

// First-strong lets a name set its own direction, so a right-to-left name does not drag the comma
// or its neighbours along. Expects a neutralised name: a pop isolate inside it would close the
// wrapper early.
QString isolated(const QString& text) {
    return kFirstStrongIsolate + text + kPopIsolate;
}

// The interfaces part, with each name passed through wrap (plain or isolated).
template <typename Wrap> QString where(const OfferedPrefix& offer, Wrap wrap) {
    QStringList names;
    for (const QString& name : offer.interfaces) {
        // Neutralised before it is wrapped: the other way round would strip the isolates just
        // added.
        names << wrap(neutralisedName(name));
    }
    const QString list = names.join(QStringLiteral(", "));
    return offer.partial ? tr("only part of this network is on %1").arg(list) : list;
}

// The whole row in the direction of the words of its template, whatever the layout's.
QString inOwnOrder(const QString& pattern, const QString& text) {
    // Judged on the translated template, as the finished text may hold right-to-left names within
    // a left-to-right sentence.
    return (pattern.isRightToLeft() ? kRightToLeftIsolate : kLeftToRightIsolate) + text +
           kPopIsolate;
}

template <typename Wrap> QString compose(const OfferedPrefix& offer, bool scanned, Wrap wrap) {
    // Both arguments go in at once, so a "%1" or "%2" inside an interface name stays as it is.
    const QString text = tr("%1 \u2014 %2").arg(offer.prefix, where(offer, wrap));
    return scanned ? tr("%1, scanned").arg(text) : text;
}

} // namespace

QList<OfferedPrefix> machinePrefixes() {
    QList<OfferedPrefix> offers;
    for (const auto& local : discovery::localPrefixes(discovery::listInterfaceAddresses())) {
        OfferedPrefix offer{QString::fromStdString(local.prefix), {}, local.partial};
        for (const std::string& name : local.interfaces) {
            offer.interfaces << QString::fromStdString(name);
        }
        offers << offer;
    }
    return offers;
}

QString neutralisedName(const QString& name) {
    QString clean;
    // Goes by whole code points, so a character held as a surrogate pair is judged and kept as
    // one. A name made only of dropped characters comes back empty.
    for (const char32_t c : name.toUcs4()) {
        if (!isBidiControl(c) && QChar::category(c) != QChar::Other_Control &&
            QChar::category(c) != QChar::Other_Format) {
            clean += QString::fromUcs4(&c, 1);
        }
    }
    return clean;
}

// For 10.8.0 on tun0, partial and scanned, compose gives "10.8.0 — only part of this network is on
// tun0, scanned", with no isolates added.
QString offerText(const OfferedPrefix& offer, bool scanned) {
    return compose(offer, scanned, [](const QString& name) { return name; });
}

QString scannedOnlyText(const QString& prefix) {
    return tr("%1 \u2014 scanned").arg(prefix);
}

QString offerDisplayText(const OfferedPrefix& offer, bool scanned) {
    return inOwnOrder(tr("%1 \u2014 %2"), compose(offer, scanned, isolated));
}

QString scannedOnlyDisplayText(const QString& prefix) {
    return inOwnOrder(tr("%1 \u2014 scanned"), scannedOnlyText(prefix));
}
