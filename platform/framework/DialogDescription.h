#pragma once
// A dialog resource: caption, size and items, in pixels of the dialog's client
// area. Enough for the About box: static texts, an icon and push buttons.

#include "platform/framework/Constants.h"

#include <QRect>
#include <QString>

#include <vector>

namespace fw {

struct DialogItem {
    enum class Kind { Text, Icon, Button, DefaultButton } kind = Kind::Text;
    int id = 0;       // IDOK / IDCANCEL end the dialog with that code
    QString text;     // label or button text
    UINT imageId = 0; // icon resource for Kind::Icon
    QRect rect;
};

struct DialogDescription {
    QString caption;
    int width = 0;
    int height = 0;
    std::vector<DialogItem> items;
};

} // namespace fw
