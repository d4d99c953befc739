/*
 * Fills each table of the resource set through its own builder. Ribbon and About box are stored by
 * id here, the other builders choose their ids themselves, and no step reads what another has
 * stored.
 */
#include "res/AppResources.h"

#include "platform/framework/Resources.h"
#include "res/AboutDialog.h"
#include "res/AcceleratorResources.h"
#include "res/ImageResources.h"
#include "res/MenuResources.h"
#include "res/Resource.h"
#include "res/RibbonResource.h"
#include "res/StringResources.h"

namespace resources {

void InstallAppResources(fw::Resources& resources)
{
    AddStrings(resources.strings);
    AddMenus(resources.menus);
    AddAccelerators(resources.accelerators);
    resources.ribbons[IDR_RIBBON] = RibbonXml();
    AddImages(resources.images);
    resources.dialogs[IDD_ABOUTBOX] = AboutDialog();
}

} // namespace resources
