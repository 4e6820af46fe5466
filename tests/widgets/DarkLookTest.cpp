// One dark look for every window, the ones Qt draws itself included: a message box, a menu, the file
// chooser and a form of ordinary controls are drawn dark with light, readable text once the look is on.
#include "widgets/DarkLook.h"

#include "support/qt/SkinTestSupport.h"

#include <QApplication>
#include <QProxyStyle>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// WCAG's contrast ratio of two colours (1 to 21).
double Contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of a picture's pixels that are dark (grey level below 100), and of those that are light text.
struct Tones {
    double dark = 0;
    int light = 0;
};
Tones TonesOf(const QImage& picture)
{
    Tones tones;
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            dark += grey < 100;
            tones.light += grey > 170;
        }
    tones.dark = double(dark) / (picture.width() * picture.height());
    return tones;
}

class DarkLook : public ::testing::Test {
protected:
    DarkLook() : m_palette(QApplication::palette()), m_style(QApplication::style()->name()) { UseDarkLook(); }
    ~DarkLook() override
    {
        QApplication::setStyle(m_style);
        QApplication::setPalette(m_palette);
    }

private:
    QPalette m_palette;
    QString m_style;
};

TEST_F(DarkLook, ThePaletteIsDarkWithReadableTextInEveryState)
{
    const QStyle* style = QApplication::style();
    if (const auto* proxy = qobject_cast<const QProxyStyle*>(style))
        style = proxy->baseStyle();
    EXPECT_EQ(style->name().toLower(), "fusion");
    // Boxes and dialogs carry no theme icons on their buttons.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
    const QPalette palette = QApplication::palette();
    using P = QPalette;
    const struct {
        P::ColorGroup group;
        P::ColorRole text, ground;
        double least;
    } pairs[] = {
        {P::Active, P::WindowText, P::Window, 7},      {P::Active, P::Text, P::Base, 7},
        {P::Active, P::ButtonText, P::Button, 5},      {P::Active, P::HighlightedText, P::Highlight, 4.5},
        {P::Active, P::ToolTipText, P::ToolTipBase, 7}, {P::Inactive, P::WindowText, P::Window, 7},
        // Disabled text is dimmer, but still to be read.
        {P::Disabled, P::WindowText, P::Window, 2.5},  {P::Disabled, P::ButtonText, P::Button, 2},
    };
    for (const auto& pair : pairs) {
        const QColor text = palette.color(pair.group, pair.text), ground = palette.color(pair.group, pair.ground);
        if (pair.ground != P::Highlight) {
            EXPECT_LT(ground.lightness(), 110) << pair.ground;
        }
        EXPECT_GE(Contrast(text, ground), pair.least) << pair.group << " " << pair.text;
    }
}

// The windows Qt draws for the program, each drawn mostly dark with light text on it.
TEST_F(DarkLook, QtsOwnWindowsAreDrawnDark)
{
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> windows = {
        {"message box",
         [] {
             auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, "Box", "Do you want to see the folder?",
                                                      QMessageBox::Yes | QMessageBox::No);
             return std::unique_ptr<QWidget>(std::move(box));
         }},
        {"menu",
         [] {
             auto menu = std::make_unique<QMenu>();
             for (const char* text : {"Open", "Capture", "Print", "Settings"})
                 menu->addAction(text);
             return std::unique_ptr<QWidget>(std::move(menu));
         }},
        {"file chooser",
         [] {
             auto chooser = std::make_unique<QFileDialog>(nullptr, "Open", QDir::tempPath());
             chooser->setOption(QFileDialog::DontUseNativeDialog);
             chooser->resize(640, 420);
             return std::unique_ptr<QWidget>(std::move(chooser));
         }},
        {"form",
         [] {
             auto form = std::make_unique<QWidget>();
             auto* layout = new QVBoxLayout(form.get());
             layout->addWidget(new QLabel("Quality"));
             auto* combo = new QComboBox;
             combo->addItems({"Normal", "Middle", "High"});
             layout->addWidget(combo);
             layout->addWidget(new QLineEdit("/media/card"));
             layout->addWidget(new QPushButton("Save"));
             return form;
         }},
    };
    for (const auto& [name, make] : windows) {
        std::unique_ptr<QWidget> window = make();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << name;
        const Tones tones = TonesOf(Shot(*window));
        EXPECT_GT(tones.dark, 0.8) << name << " should be dark";
        EXPECT_GT(tones.light, 20) << name << " should have light text";
    }
}

}  // namespace
