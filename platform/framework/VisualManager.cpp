/*
 * Holds the application's current look and turns it into a set of colours, a Qt palette and a
 * notice to the widgets. ColoursOf picks a few base colours for the look, and Classic or
 * Office2007 derives the full set from them. SetLook does the whole switch, while
 * SetOffice2007Scheme only stores a choice for the next SetLook. The state is shared by the whole
 * process and has no lock, so it belongs to the GUI thread.
 */
#include "platform/framework/VisualManager.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace fw {

namespace {

// These starting values supply the colours until the first SetLook, but the application palette is
// not touched before that call.
VisualManager::Look currentLook = VisualManager::Look::Office2007;
VisualManager::Office2007Scheme currentScheme = VisualManager::Office2007Scheme::Aqua;

// Bars in the neutral colours of a classic desktop: `face` for the band, the
// window and the tabs row, `accent` for selection and the application button.
VisualManager::Colours Classic(QColor face, QColor accent, QColor hover, QColor pressed)
{
    VisualManager::Colours colours;
    colours.window = face;
    colours.windowText = Qt::black;
    colours.base = Qt::white;
    colours.highlight = accent;
    colours.highlightedText = Qt::white;
    // The factors are percentages of brightness: darker(140) takes a face of value 212 down to
    // about 151, and lighter(106) raises it by 6 percent. Borders get the larger factors so that
    // they stand out from the faces beside them.
    colours.tabRow = face.darker(106);
    colours.tabText = Qt::black;
    colours.tabActive = face.lighter(106);
    colours.tabActiveText = Qt::black;
    colours.band = face.lighter(106);
    colours.bandBorder = face.darker(140);
    colours.panel = face.lighter(103);
    colours.panelBorder = face.darker(125);
    colours.panelCaption = face.darker(108);
    colours.panelCaptionText = QColor(0x30, 0x30, 0x30);
    colours.buttonHover = hover;
    colours.buttonPressed = pressed;
    colours.buttonChecked = pressed.lighter(110);
    colours.applicationButton = accent;
    colours.applicationButtonText = Qt::white;
    colours.captionBar = QColor(0xFF, 0xFF, 0xE1);
    colours.captionBarBorder = face.darker(150);
    colours.captionBarText = Qt::black;
    return colours;
}

// The Office 2007 ribbons: a tinted tabs row, a light band of panels with
// captions, warm orange for hover and pressed buttons.
VisualManager::Colours Office2007(QColor tabRow, QColor band, QColor caption, QColor text, QColor application)
{
    // Classic fills every field first, so those not set again below keep its values: the white
    // base, the white text on highlights and on the application button, and the orange button
    // colours passed here.
    VisualManager::Colours colours = Classic(band, application, QColor(0xFF, 0xE7, 0x9A), QColor(0xFB, 0xB6, 0x5F));
    colours.window = band;
    // Text light enough for a dark tabs row would vanish on the light band, so above 160 it
    // becomes black here, on the active tab and in the panel captions. The Black scheme's text has
    // value 240 and is replaced; the Blue scheme's has 139 and stays. tabText keeps the given
    // colour because it lies on the tabs row itself.
    colours.windowText = text.value() > 160 ? QColor(Qt::black) : text;
    colours.highlight = application;
    colours.tabRow = tabRow;
    colours.tabText = text;
    colours.tabActive = band.lighter(104);
    colours.tabActiveText = text.value() > 160 ? QColor(Qt::black) : text;
    colours.band = band;
    colours.bandBorder = caption.darker(125);
    colours.panel = band.lighter(103);
    colours.panelBorder = caption.darker(115);
    colours.panelCaption = caption;
    colours.panelCaptionText = text.value() > 160 ? QColor(Qt::black) : text;
    colours.captionBar = QColor(0xFF, 0xF7, 0xD7);
    colours.captionBarBorder = caption.darker(130);
    colours.captionBarText = Qt::black;
    return colours;
}

VisualManager::Colours ColoursOf(VisualManager::Look look, VisualManager::Office2007Scheme scheme)
{
    using Look = VisualManager::Look;
    using Scheme = VisualManager::Office2007Scheme;
    switch (look) {
    case Look::Windows2000:
        return Classic(QColor(0xD4, 0xD0, 0xC8), QColor(0x0A, 0x24, 0x6A), QColor(0xE4, 0xE2, 0xDC), QColor(0xB8, 0xB4, 0xAC));
    case Look::OfficeXP:
        return Classic(QColor(0xF0, 0xEE, 0xE6), QColor(0x31, 0x6A, 0xC5), QColor(0xC1, 0xD2, 0xEE), QColor(0x98, 0xB5, 0xE2));
    case Look::WindowsXP:
        return Classic(QColor(0xEC, 0xE9, 0xD8), QColor(0x31, 0x6A, 0xC5), QColor(0xFF, 0xF0, 0xCF), QColor(0xF8, 0xB3, 0x30));
    case Look::Office2003:
        // This look shares the derivation of the Office 2007 ribbons but has fixed colours, so the
        // scheme does not affect it.
        return Office2007(QColor(0x9E, 0xBE, 0xF5), QColor(0xC3, 0xDA, 0xF9), QColor(0x7B, 0xA4, 0xE0),
            QColor(0x00, 0x2D, 0x96), QColor(0x00, 0x3D, 0xA8));
    case Look::VisualStudio2005:
        return Classic(QColor(0xF0, 0xEF, 0xEA), QColor(0x31, 0x6A, 0xC5), QColor(0xC1, 0xD2, 0xEE), QColor(0x98, 0xB5, 0xE2));
    case Look::VisualStudio2008:
        return Classic(QColor(0xE9, 0xEC, 0xF3), QColor(0x3D, 0x5A, 0x94), QColor(0xC1, 0xD2, 0xEE), QColor(0x98, 0xB5, 0xE2));
    case Look::Windows7: {
        VisualManager::Colours colours = Office2007(QColor(0xDF, 0xE9, 0xF5), QColor(0xF5, 0xF8, 0xFC),
            QColor(0xDC, 0xE6, 0xF2), QColor(0x1E, 0x39, 0x5B), QColor(0x1B, 0x5C, 0x9C));
        // The blue shades replace the orange ones that Office2007 has put in, so they must be set
        // after that call.
        colours.buttonHover = QColor(0xDB, 0xEB, 0xF9);
        colours.buttonPressed = QColor(0xB7, 0xD5, 0xF1);
        colours.buttonChecked = QColor(0xC6, 0xDE, 0xF4);
        return colours;
    }
    case Look::Office2007:
        // Only this look goes on to the scheme; each case above has already returned.
        break;
    }
    switch (scheme) {
    case Scheme::Blue:
        return Office2007(QColor(0xBF, 0xDB, 0xFF), QColor(0xDB, 0xE6, 0xF4), QColor(0xC2, 0xD9, 0xF1),
            QColor(0x15, 0x42, 0x8B), QColor(0x2A, 0x5B, 0xA8));
    case Scheme::Black:
        return Office2007(QColor(0x2B, 0x2B, 0x2B), QColor(0xE6, 0xE6, 0xE6), QColor(0xC4, 0xC4, 0xC4),
            QColor(0xF0, 0xF0, 0xF0), QColor(0x3C, 0x3C, 0x3C));
    case Scheme::Silver:
        return Office2007(QColor(0xD0, 0xD4, 0xDD), QColor(0xED, 0xEE, 0xF2), QColor(0xD6, 0xDA, 0xE2),
            QColor(0x4C, 0x53, 0x5C), QColor(0x6C, 0x75, 0x84));
    case Scheme::Aqua:
        // Aqua leaves the switch for the return at the end, which also gives a result for a value
        // outside the enum.
        break;
    }
    return Office2007(QColor(0xC9, 0xDB, 0xE5), QColor(0xE4, 0xEE, 0xF2), QColor(0xC4, 0xD8, 0xE1),
        QColor(0x27, 0x48, 0x60), QColor(0x3A, 0x7C, 0x9A));
}

VisualManager::Colours& Current()
{
    // Built on first use and then kept as one object. SetLook assigns new colours into it, so a
    // reference from GetColours stays valid and shows the new look, while a copied colour goes
    // stale.
    static VisualManager::Colours colours = ColoursOf(currentLook, currentScheme);
    return colours;
}

QPalette PaletteOf(const VisualManager::Colours& colours)
{
    QPalette palette;
    palette.setColor(QPalette::Window, colours.window);
    palette.setColor(QPalette::WindowText, colours.windowText);
    palette.setColor(QPalette::Button, colours.window);
    palette.setColor(QPalette::ButtonText, colours.windowText);
    palette.setColor(QPalette::Base, colours.base);
    palette.setColor(QPalette::AlternateBase, colours.window.lighter(104));
    // Black rather than windowText, because this text stands on the base colour, which is white in
    // every look.
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, colours.highlight);
    palette.setColor(QPalette::HighlightedText, colours.highlightedText);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xFF));
    palette.setColor(QPalette::ToolTipText, QColor(0x4C, 0x4C, 0x4C));
    // setColor without a group writes the colour for all groups, so the disabled colours must come
    // after the general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8D, 0x8D, 0x8D));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x8D, 0x8D, 0x8D));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8D, 0x8D, 0x8D));
    // A disabled slider's filled groove: grey, as disabled buttons are.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xB4, 0xB4, 0xB4));
    return palette;
}

} // namespace

void VisualManager::SetOffice2007Scheme(Office2007Scheme scheme)
{
    // Nothing changes on screen yet. To switch both, set the scheme first and then call SetLook,
    // which reads it; looks other than Office2007 ignore it.
    currentScheme = scheme;
}

void VisualManager::SetLook(Look look)
{
    currentLook = look;
    // The colours are replaced before the palette is set and the event is sent, so a widget that
    // asks for GetColours in its handler gets the new ones.
    Current() = ColoursOf(currentLook, currentScheme);
    QApplication::setPalette(PaletteOf(Current()));
    // Widgets with a style sheet of their own do not hear of a new application
    // palette, so the change is announced to every widget.
    for (QWidget* widget : QApplication::allWidgets()) {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack, a fresh one for each widget.
        QEvent changed(LookChangedEvent());
        QCoreApplication::sendEvent(widget, &changed);
    }
}

QEvent::Type VisualManager::LookChangedEvent()
{
    // registerEventType hands out a new number at each call. The static keeps the first one, so
    // that the sender and the widgets comparing against it agree on the type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

VisualManager::Look VisualManager::GetLook()
{
    return currentLook;
}

VisualManager::Office2007Scheme VisualManager::GetOffice2007Scheme()
{
    return currentScheme;
}

const VisualManager::Colours& VisualManager::GetColours()
{
    return Current();
}

} // namespace fw
