// The prefix validator: three dotted octets of one to three digits, each at most 255.
#include "subnetvalidator.h"

#include <QList>
#include <QStringList>
#include <QStringView>
#include <algorithm>

namespace {

constexpr int kOctets = 3;
constexpr int kMostDigits = 3;
constexpr int kHighestOctet = 255;
constexpr int kDecimal = 10;

// One to three ASCII digits worth at most 255; leading zeros are allowed ("001").
bool isOctet(QStringView text) {
    if (text.isEmpty() || text.size() > kMostDigits) {
        return false;
    }
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
        value = value * kDecimal + (c.unicode() - u'0');
    }
    return value <= kHighestOctet;
}

} // namespace

// Read by hand rather than by a regular expression: compiling one cost the window's first
// paint more than judging every prefix a user will ever type.
std::optional<QString> validateSubnet(const QString& s) {
    const QList<QStringView> parts = QStringView(s).split(QLatin1Char('.'));
    if (parts.size() == kOctets && std::all_of(parts.begin(), parts.end(), isOctet)) {
        return std::nullopt;
    }
    return QString::fromLatin1(kInvalidSubnetMessage);
}

QString canonicalSubnet(const QString& valid) {
    QStringList octets = valid.split(QLatin1Char('.'));
    for (QString& octet : octets) {
        octet = QString::number(octet.toInt());
    }
    return octets.join(QLatin1Char('.'));
}
