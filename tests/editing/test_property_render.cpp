// Renders a whole listing as the panel shows it, the numeric display's column of 19 rows, and
// checks what a user would see. With PULTARO_RENDER_DIR set the picture is saved there.
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include "instruments/uColors.h"
#include "test_property_support.h"

namespace {

class NumericDisplayListingTest : public PropertyPanelTest
{
protected:
    TEEEFarbe *background = nullptr;
    TEEEFarbe *frameColor = nullptr;

    void SetUp() override
    {
        PropertyPanelTest::SetUp();
        using T = TTestInstrument;
        TEEListing &l = TPropertyEditor::CreateListing(ekNumericDisp);
        TEEETitel::AddRow(l, "Numerische Digitalanzeige");
        TEEELinie::AddRow(l);
        TEEEZeichenUAuswahl::AddRow<T>(l, "Name", "Zeigen", &T::GetDenom, &T::SetDenomLogged,
                                       &T::GetShowName, &T::SetShowName);
        TEEEEingangUAuswahl::AddRow<T>(l, &T::GetSource, &T::SetSourceLogged, &T::GetShowName,
                                       &T::SetShowName);
        TEEEZeichenUAuswahl::AddRow<T>(l, "Einheit", "Zeigen", &T::GetUnit, &T::SetUnit,
                                       &T::GetShowUnit, &T::SetShowUnit);
        TEEELinie::AddRow(l);
        TEEEIntPaar::AddRow<T>(l, "Position", "X =", "Y =", &T::GetLeft, &T::SetLeft, &T::GetTop,
                               &T::SetTop);
        TEEEIntPaar::AddRow<T>(l, "Abmaße", "Breite", "Höhe", &T::GetWidth, &T::SetWidth,
                               &T::GetHeight, &T::SetHeight);
        TEEELinie::AddRow(l);
        TEEEIntFeld::AddRow<T>(l, "Nachkommastellen", &T::GetCount, &T::SetCount);
        TEEEAuswahlFeld::AddRow<T>(l, "Feste Kommastellen", "", &T::GetShowName, &T::SetShowName);
        TEEELinie::AddRow(l);
        TEEEFont::AddRow<T>(l, "Schriftart", &T::GetFont, &T::SetFont);
        background = &TEEEFarbe::AddRow<T>(l, "Hintergrundfarbe", &T::GetBackgroundColor,
                                           &T::SetBackgroundColor);
        frameColor = &TEEEFarbe::AddRow<T>(l, "Rahmenfarbe", &T::GetFrameColor, &T::SetFrameColor);
        TEEEIntFeld::AddRow<T>(l, "Rahmenbreite", &T::GetFrameWidth, &T::SetFrameWidth);
        TEEELinie::AddRow(l);
        TEEEBeschreibung::AddRow(
            l, 140,
            "Zeigt Zahlenwert numerisch an, der sich aus der in Eingang definierten "
            "Berechnungsvorschrift bestimmt. Eingangswerte müssen als Zahlenwert (\"F\") "
            "formatiert sein \r\nBsp: Eingang \"#5+1\" führt mit Befehl \"#5F12,3;\" zur "
            "Anzeige \"13,3\"");
        TEEELinie::AddRow(l);

        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        instrument->Kind = ekNumericDisp;
        instrument->SetDenom("Temperatur");
        instrument->SetSource("#5+1");
        instrument->Unit = QStringLiteral(" °C");
        instrument->Count = 2;
        instrument->Font = {"DejaVu Sans", 16, 0x000000, false, false, false, false};
        instrument->SetFrameColor(0xC0C0C0);
        Show(instrument);
        QApplication::processEvents();
    }

    // The colour in the middle of a widget as the panel draws it.
    QColor drawnColor(QWidget *w)
    {
        const QImage shot = window.grab().toImage();
        return shot.pixelColor(w->mapTo(&window, w->rect().center()));
    }
};

TEST_F(NumericDisplayListingTest, ListingDrawsItsSwatchesTextsAndScrollBar)
{
    TEEListing *l = TPropertyEditor::ListingFor(ekNumericDisp);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Entries.size(), 19u);
    EXPECT_EQ(l->RunningHeight, 626);
    EXPECT_TRUE(l->RowBox->verticalScrollBar()->isVisible());
    EXPECT_FALSE(l->RowBox->horizontalScrollBar()->isVisible());

    EXPECT_EQ(drawnColor(background->Swatch), QColor(255, 255, 255));
    EXPECT_EQ(drawnColor(frameColor->Swatch), QColor(192, 192, 192));

    // Texts are shown in full, however long they are.
    for (QLabel *label : l->RowBox->findChildren<QLabel *>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    for (QCheckBox *box : l->RowBox->findChildren<QCheckBox *>())
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();

    if (const QByteArray dir = qgetenv("PULTARO_RENDER_DIR"); !dir.isEmpty()) {
        const QString base = QString::fromLocal8Bit(dir);
        panel->grab().save(base + "/property_listing_top.png");
        l->RowBox->verticalScrollBar()->setValue(l->RowBox->verticalScrollBar()->maximum());
        QApplication::processEvents();
        panel->grab().save(base + "/property_listing_bottom.png");
    }
}

} // namespace
