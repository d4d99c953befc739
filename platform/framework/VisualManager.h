#pragma once
// The look of the application's own bars (ribbon, caption bar) and of the Qt
// palette, chosen among a fixed set of styles. SetLook installs the palette for
// the whole application; the bars take their colours from GetColours when the
// palette changes.

#include <QColor>
#include <QEvent>

namespace fw {

class VisualManager {
public:
    enum class Look { Windows2000, OfficeXP, WindowsXP, Office2003, VisualStudio2005, VisualStudio2008, Office2007, Windows7 };
    // The numbers of the Office 2007 colour schemes.
    enum class Office2007Scheme { Blue = 0, Black = 1, Aqua = 2, Silver = 3 };

    struct Colours {
        QColor window, windowText, base, highlight, highlightedText;
        QColor tabRow, tabText, tabActive, tabActiveText;
        QColor band, bandBorder, panel, panelBorder, panelCaption, panelCaptionText;
        QColor buttonHover, buttonPressed, buttonChecked;
        QColor applicationButton, applicationButtonText;
        QColor captionBar, captionBarBorder, captionBarText;
    };

    // Takes effect with the next SetLook(Look::Office2007).
    static void SetOffice2007Scheme(Office2007Scheme scheme);
    static void SetLook(Look look);
    static Look GetLook();
    static Office2007Scheme GetOffice2007Scheme();
    static const Colours& GetColours();
    // The event type every widget receives (in customEvent) after SetLook.
    static QEvent::Type LookChangedEvent();
};

} // namespace fw
