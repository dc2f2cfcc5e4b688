// The clipboard gets the bare address, as one types it elsewhere.
#include "addressclipboard.h"

#include "ui/results/resultsmodel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QModelIndex>

bool copyAddressOf(const QModelIndex& index) {
    const QString address = index.data(ResultsModel::AddressRole).toString();
    if (address.isEmpty()) {
        return false;
    }
    QGuiApplication::clipboard()->setText(address);
    return true;
}
