// Notes worded in the user's language; the system's own reason in the system's words.
#include "sweepnotes.h"

#include <QCoreApplication>
#include <QOperatingSystemVersion>
#include <system_error>

namespace {

QString tr(const char* text, int n = -1) {
    return QCoreApplication::translate("SweepNotes", text, nullptr, n);
}

QString hostsNotProbed(const SweepNote& note) {
    return tr("%n host(s) of %1.0/24 could not be probed.", note.hosts)
        .arg(QString::fromStdString(note.subnet));
}

} // namespace

QString localNetworkAdvice() {
    return tr("Allow Norvale Finder in System Settings \u203a Privacy & Security \u203a Local "
              "Network.");
}

bool hasLocalNetworkSetting(const QOperatingSystemVersion& system) {
    const QOperatingSystemVersion firstWithSetting(QOperatingSystemVersion::MacOS, 15);
    return system.type() == QOperatingSystemVersion::MacOS && system >= firstWithSetting;
}

QStringList sweepNoteLines(const SweepNote& note) {
    const QString subnet = QString::fromStdString(note.subnet);
    switch (note.kind) {
    case NoteKind::NoHostReached: {
        QStringList lines{
            tr("No host of %1.0/24 could be reached from this computer.").arg(subnet)};
        if (hasLocalNetworkSetting(QOperatingSystemVersion::current())) {
            lines << localNetworkAdvice();
        }
        return lines;
    }
    case NoteKind::NotProbedSystem: {
        const std::string why = std::generic_category().message(note.error);
        return {QString::fromStdString(why) + QStringLiteral(": ") + hostsNotProbed(note)};
    }
    case NoteKind::NotProbedBudget:
        if (note.descriptorsInUse < 0) {
            return {tr("Norvale Finder could not count its own open files, so it opens none "
                       "for probes: ") +
                    hostsNotProbed(note)};
        }
        return {tr("Norvale Finder's open-file limit of %1 leaves no file for probes (%2 open, "
                   "%3 kept for the window): ")
                    .arg(note.openFileLimit)
                    .arg(note.descriptorsInUse)
                    .arg(note.descriptorsKept) +
                hostsNotProbed(note)};
    case NoteKind::NoEngine: {
        const std::string why = std::generic_category().message(note.error);
        return {QString::fromStdString(why) + QStringLiteral(": ") +
                    tr("scanning could not start."),
                tr("No host of %1.0/24 was probed.").arg(subnet)};
    }
    case NoteKind::None:
        break;
    }
    return {};
}
