/*
 * Provides what the test application needs around its run: resources, a settings name and scripted
 * dialogs. InstallTestResources fills the module-wide resource tables, which TestFrame reads when
 * it is created, so it must be called before the application starts. ScriptedDialogs swaps the
 * installed dialog provider for a scripted one and puts the old one back when it is destroyed.
 */
#include "tests/platform/framework/TestApplication.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QPainter>

namespace fwtest {

namespace {

// A strip of `count` squares, each a rounded tile of its own hue with its index.
QImage DrawStrip(int count, int side)
{
    QImage strip(count * side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting; the gaps between the
    // tiles stay transparent.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        const QRectF tile(i * side + side * 0.1, side * 0.1, side * 0.8, side * 0.8);
        // Steps of 47 degrees keep neighbours apart in colour and wrap at 360: tile 8 gets 376 -
        // 360 = 16.
        painter.setBrush(QColor::fromHsv((i * 47) % 360, 160, 220));
        painter.setPen(QColor::fromHsv((i * 47) % 360, 200, 120));
        painter.drawRoundedRect(tile, side * 0.15, side * 0.15);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(side / 2);
        painter.setFont(font);
        painter.drawText(tile, Qt::AlignCenter, QString::number(i));
    }
    return strip;
}

// The ids tie the elements to commands, and 110 to 115 are keys in the images table filled below.
// The small and large numbers count tiles from 0 in those strips, so each must be less than its
// strip's count: Exit uses tile 10 of strip 115, which has 11.
const char* const testRibbon = R"(
<ribbon tooltips="1" descriptions="1" keytips="1" tabImages="113">
  <applicationButton keytip="F" image="112" smallImages="115" largeImages="114">
    <button id="57600" text="&amp;New" small="0" large="0"/>
    <button id="57601" text="&amp;Open..." small="1" large="1"/>
    <button id="57603" text="&amp;Save" small="2" large="2"/>
    <button id="57604" text="Save &amp;As..." small="3" large="3"/>
    <bottomButton id="57665" text="E&amp;xit" small="10"/>
    <recentDocuments label="Recent Documents" width="300"/>
  </applicationButton>
  <quickAccess><item id="57600"/><item id="57601"/><item id="57603"/><item id="57608"/></quickAccess>
  <tabElements><button id="57664" keytip="A" small="0"/></tabElements>
  <category name="Home" keytip="H" smallImages="110" largeImages="111">
    <panel name="Select images">
      <button id="32771" text="Primary" large="0" alwaysLarge="1"/>
      <separator/>
      <button id="32772" text="Secondary" large="3" alwaysLarge="1"/>
    </panel>
    <panel name="Mark and merge images">
      <button id="32778" text="Remove" small="1"/>
      <button id="32777" text="Clear" small="0"/>
      <colorButton id="32779" text="Colour" small="2" color="#80ff80" boxSize="22" automatic="#000000"
                   automaticText="Automatic" otherText="More Colours..."/>
      <button id="32773" text="Merge" large="1" alwaysLarge="1"/>
      <separator/>
      <button id="32775" text="Undo merge" large="4" alwaysLarge="1"/>
    </panel>
    <panel name="Composite image">
      <button id="32781" text="Paint" small="3"/>
      <button id="32782" text="Erase" small="4"/>
      <button id="32783" text="Clear" small="0"/>
      <separator/>
      <slider id="32786" width="100" min="0" max="100" pos="50"/>
      <label text="Adjust crossfade"/>
      <separator/>
      <button id="32774" text="Show result" large="2" alwaysLarge="1"/>
    </panel>
    <panel name="View" collapsedImage="2">
      <checkBox id="221" text="Help prompt" keytip="P"/>
    </panel>
  </category>
  <category name="Extra" keytip="X" smallImages="110" largeImages="111">
    <panel name="Other"><button id="40001" text="Nothing" large="5" alwaysLarge="1"/></panel>
  </category>
</ribbon>)";

} // namespace

void InstallTestResources()
{
    fw::Resources& resources = fw::Resources::Module();
    resources.strings.Add(IDR_TEST, "Test\n\nTest\nTest Files (*.fwtest)\n.fwtest\nTest.Document\nTest.Document");
    // The long text comes before the line break and the short name after it; the ribbon's tooltips
    // use both.
    resources.strings.Add(ID_TEST_COMMAND, "Run the test command\nTest command");
    resources.strings.Add(ID_FILE_NEW, "Create a new document\nNew");
    resources.strings.Add(ID_TEST_CHECK, "Show or hide the help prompt\nToggle help");
    resources.strings.Add(ID_TEST_COLOUR, "Select marker colour\nMarker colour");
    resources.ribbons[IDR_TEST_RIBBON] = QString::fromUtf8(testRibbon);
    resources.images[110] = DrawStrip(10, 16);
    resources.images[111] = DrawStrip(6, 32);
    resources.images[112] = DrawStrip(1, 24);
    resources.images[113] = DrawStrip(5, 16);
    resources.images[114] = DrawStrip(9, 32);
    resources.images[115] = DrawStrip(11, 16);
    QImage prompt(20, 20, QImage::Format_RGB32);
    prompt.fill(Qt::white);
    QPainter(&prompt).fillRect(6, 3, 8, 14, QColor(30, 90, 200));
    resources.images[IDB_TEST_PROMPT] = prompt;
    resources.accelerators[IDR_TEST] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_M), ID_TEST_COMMAND},
    };
}

QString SettingsName()
{
    // Null when no test is running; the plain base name is used then. Within one test each call
    // gives the same name, so the fixture clears the very settings that TestApp opens. Slashes, as
    // in the names of parameterised tests, become dashes: suite A/B with test C/0 ends in
    // -A-B-C-0.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QString name = QStringLiteral("FotoweldFrameworkTest");
    if (test)
        name += QStringLiteral("-%1-%2").arg(test->test_suite_name(), test->name()).replace('/', '-');
    return name;
}

ScriptedDialogs::ScriptedDialogs()
{
    // The raw pointer is taken before the move, since scripted is empty afterwards. Install takes
    // over ownership and hands back the provider it replaced.
    auto scripted = std::make_unique<fw::ScriptedDialogProvider>();
    provider = scripted.get();
    previous = fw::DialogProvider::Install(std::move(scripted));
}

ScriptedDialogs::~ScriptedDialogs()
{
    // The scripted provider is replaced here, so the pointer to it must not be used after this.
    fw::DialogProvider::Install(std::move(previous));
}

} // namespace fwtest
