// Judges a typed subnet prefix and reads a valid one as three decimal octets.
#pragma once

#include <QString>
#include <optional>

inline constexpr const char* kInvalidSubnetMessage =
    "Invalid format. Use 3 octets (e.g., 192.168.1)";

// No error when the whole text is three dotted octets of 0-255 (leading zeros allowed);
// otherwise the error message.
std::optional<QString> validateSubnet(const QString& s);

// The prefix a valid text names, each octet in plain decimal: "192.168.010" gives
// "192.168.10". Leading zeros are dropped so that nothing downstream reads them as octal.
QString canonicalSubnet(const QString& valid);
