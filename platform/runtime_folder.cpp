#include "platform/runtime_folder.h"

#include <QFile>
#include <QStandardPaths>

namespace horavane {

std::string RuntimeFolder() {
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .toStdString();
}

} // namespace horavane
