/*
 * Turns ribbon XML into a RibbonDefinition by recursive descent over a stream reader. Each nested
 * Read method starts on its element's start tag, takes the attributes, then consumes everything up
 * to the matching end tag, so its caller's loop continues with the next sibling. Errors are not
 * passed back by return value: they are raised in the shared stream, which then yields no more
 * elements, so the loops run out and Read checks once at the end. A partly filled definition is
 * never returned.
 */
#include "platform/framework/RibbonDefinition.h"

#include <QColor>
#include <QXmlStreamReader>

namespace fw {

namespace {

class Reader {
public:
    explicit Reader(const QString& xml) : xml(xml) {}

    // Serves one parse, since the stream cannot be rewound here. `error` may be null, and it is
    // written only on failure.
    std::optional<RibbonDefinition> Read(QString* error)
    {
        RibbonDefinition ribbon;
        if (xml.readNextStartElement() && xml.name() == QLatin1String("ribbon"))
            ReadRibbon(ribbon);
        else if (!xml.hasError())
            xml.raiseError(QStringLiteral("the document is not a <ribbon>"));
        if (xml.hasError()) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
            return std::nullopt;
        }
        return ribbon;
    }

private:
    QString Text(const char* name) const { return xml.attributes().value(QLatin1String(name)).toString(); }

    // A missing attribute and one that is not a whole number are treated alike: "12px" gives the
    // fallback, not 12 and not an error.
    int Int(const char* name, int fallback) const
    {
        bool valid = false;
        const int value = xml.attributes().value(QLatin1String(name)).toInt(&valid);
        return valid ? value : fallback;
    }

    // The fallback covers a missing or empty attribute. Other text than "1" or "true" is false,
    // even where the fallback is true; the comparison is case sensitive, so "True" is false as
    // well.
    bool Bool(const char* name, bool fallback) const
    {
        const QString value = Text(name);
        if (value.isEmpty())
            return fallback;
        return value == QLatin1String("1") || value == QLatin1String("true");
    }

    // Stricter than Int and Bool: an unreadable colour fails the whole definition, while a missing
    // one is simply empty. "#ff8000" becomes 0x000080ff, because red goes into the lowest byte; an
    // alpha value is dropped.
    std::optional<COLORREF> Colour(const char* name)
    {
        const QString value = Text(name);
        if (value.isEmpty())
            return std::nullopt;
        const QColor colour = QColor::fromString(value);
        if (!colour.isValid()) {
            xml.raiseError(QStringLiteral("\"%1\" is not a colour").arg(value));
            return std::nullopt;
        }
        return RGB(BYTE(colour.red()), BYTE(colour.green()), BYTE(colour.blue()));
    }

    void ReadRibbon(RibbonDefinition& ribbon)
    {
        // Attributes belong to the current start tag, so they have to be read before the loop
        // moves the stream on. The same order holds in the other Read methods.
        ribbon.tooltips = Bool("tooltips", true);
        ribbon.descriptions = Bool("descriptions", true);
        ribbon.keytips = Bool("keytips", true);
        ribbon.tabImages = UINT(Int("tabImages", 0));
        // The children may come in any order and may repeat. Categories and tab elements then add
        // up in document order, which is the order of the resulting vectors.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("applicationButton"))
                ReadApplicationButton(ribbon);
            else if (xml.name() == QLatin1String("quickAccess"))
                ReadQuickAccess(ribbon);
            else if (xml.name() == QLatin1String("tabElements"))
                ReadElements(ribbon.tabElements);
            else if (xml.name() == QLatin1String("category"))
                ReadCategory(ribbon);
            else
                Unexpected();
        }
    }

    void ReadApplicationButton(RibbonDefinition& ribbon)
    {
        ribbon.applicationKeytip = Text("keytip");
        ribbon.applicationImage = UINT(Int("image", 0));
        ribbon.applicationSmallImages = UINT(Int("smallImages", 0));
        ribbon.applicationLargeImages = UINT(Int("largeImages", 0));
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("button")) {
                ribbon.applicationItems.push_back(ReadElement(RibbonElementDefinition::Kind::Button));
            } else if (xml.name() == QLatin1String("bottomButton")) {
                ribbon.applicationBottomItems.push_back(ReadElement(RibbonElementDefinition::Kind::Button));
            } else if (xml.name() == QLatin1String("recentDocuments")) {
                ribbon.recentLabel = Text("label");
                ribbon.recentWidth = Int("width", 300);
                // Moves to this element's end tag. Without it the loop's next readNextStartElement
                // would meet that end tag, return false and end the loop before the remaining
                // children of the application button were read.
                xml.skipCurrentElement();
            } else {
                Unexpected();
            }
        }
    }

    void ReadQuickAccess(RibbonDefinition& ribbon)
    {
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("item")) {
                const UINT id = UINT(Int("id", 0));
                ribbon.quickAccess.push_back(id);
                // The command is listed with or without a picture; a map entry exists only for an
                // index of 0 or more. If an id occurs twice it is listed twice, and the later
                // picture wins.
                if (const int image = Int("small", -1); image >= 0)
                    ribbon.quickAccessImages[id] = image;
                xml.skipCurrentElement();
            } else {
                Unexpected();
            }
        }
    }

    void ReadCategory(RibbonDefinition& ribbon)
    {
        RibbonCategoryDefinition category;
        category.name = Text("name");
        category.keytip = Text("keytip");
        category.smallImages = UINT(Int("smallImages", 0));
        category.largeImages = UINT(Int("largeImages", 0));
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("panel")) {
                RibbonPanelDefinition panel;
                panel.name = Text("name");
                panel.collapsedImage = Int("collapsedImage", -1);
                ReadElements(panel.elements);
                category.panels.push_back(std::move(panel));
            } else {
                Unexpected();
            }
        }
        ribbon.categories.push_back(std::move(category));
    }

    // Used for both the tab elements and the panels, so the same six kinds are accepted in either
    // place. Elements are appended to what the vector already holds.
    void ReadElements(std::vector<RibbonElementDefinition>& elements)
    {
        using Kind = RibbonElementDefinition::Kind;
        while (xml.readNextStartElement()) {
            // A view into the stream's current token, so it may be used only until ReadElement
            // moves the stream on; the chain of comparisons is finished by then.
            const auto name = xml.name();
            if (name == QLatin1String("button"))
                elements.push_back(ReadElement(Kind::Button));
            else if (name == QLatin1String("separator"))
                elements.push_back(ReadElement(Kind::Separator));
            else if (name == QLatin1String("slider"))
                elements.push_back(ReadElement(Kind::Slider));
            else if (name == QLatin1String("label"))
                elements.push_back(ReadElement(Kind::Label));
            else if (name == QLatin1String("colorButton"))
                elements.push_back(ReadElement(Kind::ColorButton));
            else if (name == QLatin1String("checkBox"))
                elements.push_back(ReadElement(Kind::CheckBox));
            else
                Unexpected();
        }
    }

    // Reads the same attributes whatever the kind, so a button also gets a slider range and a box
    // size, normally from the defaults. Whoever uses the element has to go by its kind.
    RibbonElementDefinition ReadElement(RibbonElementDefinition::Kind kind)
    {
        RibbonElementDefinition element;
        element.kind = kind;
        element.id = UINT(Int("id", 0));
        element.text = Text("text");
        element.keytip = Text("keytip");
        element.smallImage = Int("small", -1);
        element.largeImage = Int("large", -1);
        element.alwaysLarge = Bool("alwaysLarge", false);
        element.width = Int("width", 100);
        element.minimum = Int("min", 0);
        element.maximum = Int("max", 100);
        // Depends on the minimum having been read: with min="10" and no pos, the position is 10,
        // not 0.
        element.position = Int("pos", element.minimum);
        element.colour = Colour("color").value_or(0);
        element.boxSize = Int("boxSize", 22);
        // Stays optional, unlike the colour above it, where a missing attribute becomes black:
        // here "no automatic entry" must remain distinct from an automatic black.
        element.automaticColour = Colour("automatic");
        element.automaticText = Text("automaticText");
        element.otherText = Text("otherText");
        // Steps over anything nested inside the element without complaint, and leaves the stream
        // where the calling loop expects it.
        xml.skipCurrentElement();
        return element;
    }

    // Names the element just entered. Nothing needs to be skipped afterwards, because a stream
    // with an error returns no further start tags.
    void Unexpected()
    {
        xml.raiseError(QStringLiteral("unexpected <%1>").arg(xml.name().toString()));
    }

    QXmlStreamReader xml;
};

} // namespace

std::optional<RibbonDefinition> RibbonDefinition::Parse(const QString& xml, QString* error)
{
    return Reader(xml).Read(error);
}

} // namespace fw
