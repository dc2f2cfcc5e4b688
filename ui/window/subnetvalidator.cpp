// The prefix validator: one regular expression over the whole text.
#include "subnetvalidator.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr const char* kSubnetPattern =
    R"(^(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){2}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$)";

} // namespace

std::optional<QString> validateSubnet(const QString& s) {
    // Anchored so that '$' cannot match before a final line end: the whole text must match.
    static const QRegularExpression subnet(
        QRegularExpression::anchoredPattern(QString::fromLatin1(kSubnetPattern)));
    if (subnet.match(s).hasMatch()) {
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
