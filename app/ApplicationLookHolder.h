#pragma once
// Where the chosen visual style lives for the whole run: the application object
// derives from this and so holds `applicationLook`, the command id (205 to 219)
// of the style. The main frame reads it at construction, sets it when the user
// picks a style, and keeps the settings value "ApplicationLook" in step.

#include "platform/framework/Constants.h"

class CApplicationLookHolder {
public:
    virtual ~CApplicationLookHolder() = default;

    UINT applicationLook = 0;
};
