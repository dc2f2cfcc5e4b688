// The networks the entry offers: what each row says and where the rows come from.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One /24 prefix of this machine, with every interface it is on.
struct OfferedPrefix {
    QString prefix;         // "192.168.1"
    QStringList interfaces; // as the system names them, in the order listed
    // Every interface has only part of the /24 (a netmask longer than /24).
    bool partial = false;
    bool operator==(const OfferedPrefix&) const = default;
};

// The prefixes of the machine's interfaces that are up and running, read now.
QList<OfferedPrefix> machinePrefixes();

// An interface name as it may be shown: with every bidirectional control and other control
// character taken out, so that a name cannot reorder the text around it.
QString neutralisedName(const QString& name);

// What an offer says, in plain words: "192.168.1 — eth0, wlan0", "10.8.0 — only part of
// this network is on tun0", each followed by ", scanned" when scanned in this run; a prefix
// scanned but not on the machine reads "127.0.0 — scanned".
QString offerText(const OfferedPrefix& offer, bool scanned);
QString scannedOnlyText(const QString& prefix);

// The same text as it is drawn: in the reading order of its own words whatever the layout
// direction, with each interface name isolated from its neighbours.
QString offerDisplayText(const OfferedPrefix& offer, bool scanned);
QString scannedOnlyDisplayText(const QString& prefix);
