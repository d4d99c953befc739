#pragma once
// A ribbon as described by the application's resources, read from XML:
//
//   <ribbon tooltips="1" descriptions="1" keytips="1" tabImages="113">
//     <applicationButton keytip="F" image="112" smallImages="115" largeImages="114">
//       <button id="57600" text="&amp;New" small="0" large="0"/>
//       <bottomButton id="57665" text="E&amp;xit" small="10"/>
//       <recentDocuments label="Recent Documents" width="300"/>
//     </applicationButton>
//     <quickAccess><item id="57600"/></quickAccess>
//     <tabElements><button id="57664" keytip="A" small="0"/></tabElements>
//     <category name="Home" keytip="H" smallImages="110" largeImages="111">
//       <panel name="Select images" collapsedImage="-1">
//         <button id="32771" text="Primary" large="0" alwaysLarge="1"/>
//         <separator/>
//         <colorButton id="32779" text="Colour" small="2" color="#80ff80" boxSize="22"
//                      automatic="#000000" automaticText="Automatic" otherText="More Colours..."/>
//         <slider id="32786" width="100" min="0" max="100" pos="50"/>
//         <label text="Adjust crossfade"/>
//         <checkBox id="221" text="Help prompt" keytip="P"/>
//       </panel>
//     </category>
//   </ribbon>
//
// Image indexes count from 0 in the category's (or application button's) strips;
// -1 or a missing attribute means no image.

#include "platform/framework/Constants.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace fw {

struct RibbonElementDefinition {
    enum class Kind { Button, Separator, Slider, Label, ColorButton, CheckBox };
    Kind kind = Kind::Button;
    UINT id = 0;
    QString text;
    QString keytip;
    int smallImage = -1;
    int largeImage = -1;
    bool alwaysLarge = false;
    // Slider.
    int width = 100;
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    // Colour button.
    COLORREF colour = 0;
    int boxSize = 22;
    std::optional<COLORREF> automaticColour;
    QString automaticText;
    QString otherText;
};

struct RibbonPanelDefinition {
    QString name;
    int collapsedImage = -1;
    std::vector<RibbonElementDefinition> elements;
};

struct RibbonCategoryDefinition {
    QString name;
    QString keytip;
    UINT smallImages = 0;
    UINT largeImages = 0;
    std::vector<RibbonPanelDefinition> panels;
};

struct RibbonDefinition {
    bool tooltips = true;
    bool descriptions = true;
    bool keytips = true;
    UINT tabImages = 0;

    QString applicationKeytip;
    UINT applicationImage = 0;
    UINT applicationSmallImages = 0;
    UINT applicationLargeImages = 0;
    std::vector<RibbonElementDefinition> applicationItems;
    std::vector<RibbonElementDefinition> applicationBottomItems;
    QString recentLabel;
    int recentWidth = 300;

    std::vector<UINT> quickAccess;
    // Quick access commands that no other element shows: picture in the tab strip.
    std::map<UINT, int> quickAccessImages;
    std::vector<RibbonElementDefinition> tabElements;
    std::vector<RibbonCategoryDefinition> categories;

    // Nothing, with the reason in `error`, when the XML is not a ribbon.
    static std::optional<RibbonDefinition> Parse(const QString& xml, QString* error = nullptr);
};

} // namespace fw
