/*
 * Returns, as one constant string, the XML from which the ribbon is built: which commands appear,
 * where they sit, their pictures, keytips and slider ranges. Elements refer to commands by plain
 * number, because the constants of Resource.h can't be used inside the literal. A renumbered
 * command must therefore be changed in both places, and the compiler won't notice if one is
 * forgotten. The function takes no input and keeps no state, so repeated calls give the same text.
 * What a button does when clicked is decided elsewhere, by its id.
 */
#include "res/RibbonResource.h"

namespace resources {

// Ids are those of res/Resource.h and the framework's standard commands; image
// numbers index the strips named by the enclosing element (110/111 for Home,
// 114/115 for the application button, 113 beside the tabs).
QString RibbonXml()
{
    // The XML declaration has to be the first characters of the document, so the literal starts
    // with no line break after the parenthesis. Image numbers count from 0: Exit's small="10" is
    // the last of the eleven pictures in strip 115, and Refine pairs' large="7" the last of eight
    // in 111. A new picture means a longer strip. Keytips within Home are distinct and use up the
    // digits 1 to 7 and every letter but H, which opens the category itself. An ampersand in a
    // label must be written &amp; or the XML won't parse.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<ribbon tooltips="1" descriptions="1" keytips="1" tabImages="113">
  <applicationButton keytip="F" image="112" smallImages="115" largeImages="114">
    <button id="57600" text="&amp;New" small="0" large="0"/>
    <button id="57601" text="&amp;Open..." small="1" large="1"/>
    <button id="57603" text="&amp;Save" small="2" large="2"/>
    <button id="57604" text="Save &amp;As..." small="3" large="3"/>
    <bottomButton id="57665" text="E&amp;xit" small="10" large="-1"/>
    <recentDocuments label="Recent Documents" width="300"/>
  </applicationButton>
  <quickAccess>
    <item id="57600"/>
    <item id="57601"/>
    <item id="57603"/>
    <item id="57643" small="5"/>
    <item id="57644" small="6"/>
    <item id="57608"/>
  </quickAccess>
  <tabElements>
    <button id="57664" keytip="A" small="0"/>
  </tabElements>
  <category name="Home" keytip="H" smallImages="110" largeImages="111">
    <panel name="Select images" collapsedImage="-1">
      <button id="32771" text="Primary" keytip="1" large="0" alwaysLarge="1"/>
      <separator/>
      <button id="32772" text="Secondary" keytip="2" large="3" alwaysLarge="1"/>
    </panel>
    <panel name="Mark and merge images" collapsedImage="-1">
      <button id="32778" text="Remove" keytip="R" small="1"/>
      <button id="32777" text="Clear" keytip="C" small="0"/>
      <colorButton id="32779" text="Colour" keytip="O" small="2" color="#80ff80" boxSize="22"
                   automatic="#000000" automaticText="Automatic" otherText="More Colours..."/>
      <button id="32795" text="Find pairs" keytip="F" large="6" alwaysLarge="1"/>
      <button id="32796" text="Refine pairs" keytip="N" large="7" alwaysLarge="1"/>
      <button id="32773" text="Merge" keytip="M" large="1" alwaysLarge="1"/>
      <separator/>
      <button id="32775" text="Undo merge" keytip="U" large="4" alwaysLarge="1"/>
    </panel>
    <panel name="Composite image" collapsedImage="-1">
      <button id="32781" text="Paint" keytip="A" small="3"/>
      <button id="32782" text="Erase" keytip="E" small="4"/>
      <button id="32783" text="Clear" keytip="L" small="0"/>
      <button id="32856" text="Load peephole…" keytip="4"/>
      <button id="32842" text="Find differences" keytip="6"/>
      <slider id="32820" keytip="W" width="100" min="0" max="100" pos="55"/>
      <label text="Brush"/>
      <separator/>
      <slider id="32786" keytip="X" width="100" min="0" max="100" pos="50"/>
      <label text="Adjust crossfade"/>
      <checkBox id="32870" text="Align locally" keytip="I"/>
      <separator/>
      <button id="32774" text="Show result" keytip="S" large="2" alwaysLarge="1"/>
      <separator/>
      <button id="32776" text="Undo result" keytip="B" large="4" alwaysLarge="1"/>
    </panel>
    <panel name="Save results" collapsedImage="-1">
      <checkBox id="32850" text="Feather" keytip="J"/>
      <checkBox id="32851" text="Soft edge" keytip="3"/>
      <checkBox id="32852" text="Multi-band" keytip="Y"/>
      <checkBox id="32855" text="Gradient" keytip="7"/>
      <checkBox id="32791" text="Match tones" keytip="T"/>
      <separator/>
      <slider id="32785" keytip="Z" width="100" min="0" max="100" pos="50"/>
      <label text="Adjust blur size"/>
      <separator/>
      <slider id="32854" keytip="G" width="80" min="0" max="200" pos="0"/>
      <label text="Edge width"/>
      <checkBox id="32853" text="Seam" keytip="5"/>
      <separator/>
      <slider id="32797" keytip="Q" width="100" min="1" max="100" pos="95"/>
      <label text="JPEG quality"/>
      <button id="32784" text="Save result" keytip="V" large="5" alwaysLarge="1"/>
    </panel>
    <panel name="View" collapsedImage="2">
      <checkBox id="221" text="Help prompt" keytip="P"/>
      <checkBox id="32840" text="Link views" keytip="K"/>
      <checkBox id="32841" text="Difference" keytip="D"/>
    </panel>
  </category>
</ribbon>
)");
}

} // namespace resources
