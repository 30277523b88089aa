#include "catalogue/StillImageName.h"

#include <algorithm>

namespace kestrova::catalogue {

QString StillImageFileName(const QString& dateText, const QString& fullPath) {
    QString name;
    for (const int position : {3, 6, 9, 12, 15, 18}) {  // 1-based two-digit fields
        name += dateText.mid(position - 1, 2);
    }
    const QString fileName = fullPath.mid(fullPath.lastIndexOf(QLatin1Char('/')) + 1);
    name += QLatin1Char('_');
    name += fileName.left(std::max<qsizetype>(0, fileName.size() - 4));
    name += QStringLiteral(".jpg");
    return name;
}

}  // namespace kestrova::catalogue
