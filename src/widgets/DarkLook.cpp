/*
 * Builds one dark palette from fixed colours and installs it, together with a Fusion-based proxy
 * style, for the whole application and for tool tips. DarkPalette first sets each role for all
 * colour groups and then overrides a few roles in the Disabled group. The overrides must come
 * after the all-group calls, or those calls would replace them.
 */
#include "widgets/DarkLook.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>

namespace {

// The skin's colours: the panes' ground, the list's rows, its text, the played row's blue.
const QColor kGround(51, 51, 51);
const QColor kField(40, 40, 40);
const QColor kAlternate(60, 60, 60);
const QColor kButton(70, 70, 70);
const QColor kText(220, 220, 220);
const QColor kDisabledText(130, 130, 130);
const QColor kHighlight(49, 106, 197);
const QColor kLink(120, 170, 255);

// Fusion, without the desktop theme's icons on the buttons of boxes and dialogs: drawn small on the dark
// ground they read as stains beside "OK" and "Cancel".
class DarkStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only this hint is changed; every other hint, and all drawing, comes from Fusion.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

QPalette DarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, kGround);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, kField);
    palette.setColor(QPalette::AlternateBase, kAlternate);
    palette.setColor(QPalette::ToolTipBase, kAlternate);
    palette.setColor(QPalette::ToolTipText, kText);
    palette.setColor(QPalette::PlaceholderText, kDisabledText);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::Button, kButton);
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::BrightText, Qt::white);
    // The bevel shades derive from the button colour: lighter(150) is half again as bright, and
    // darker(180) divides the brightness by 1.8.
    palette.setColor(QPalette::Light, kButton.lighter(150));
    palette.setColor(QPalette::Midlight, kButton.lighter(125));
    palette.setColor(QPalette::Mid, kButton.darker(130));
    palette.setColor(QPalette::Dark, kButton.darker(180));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, kHighlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, kLink);
    palette.setColor(QPalette::LinkVisited, kLink.darker(120));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, kDisabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, kAlternate);
    // Disabled fields take the window's ground, so they read as inactive against enabled ones.
    palette.setColor(QPalette::Disabled, QPalette::Base, kGround);
    return palette;
}

void UseDarkLook()
{
    // If Fusion cannot be created, the current style stays and only the palettes change.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new DarkStyle(fusion));  // the application owns it from here
    QApplication::setPalette(DarkPalette());
    // Tool tips keep a palette of their own, so it is set separately.
    QToolTip::setPalette(DarkPalette());
}
