// Renders a whole listing as the panel shows it, the numeric display's column of 19 rows, and
// checks what a user would see. With PULTARO_RENDER_DIR set the picture is saved there.
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include "instruments/colors.h"
#include "property_support.h"

namespace {

// Adds a second, longer listing to the base fixture and switches the instrument to its kind. The
// two colour rows are kept as pointers so that the test can find their swatches.
class NumericDisplayListingTest : public PropertyPanelTest
{
protected:
    ColorRow *m_background = nullptr;
    ColorRow *m_frameColor = nullptr;

    void SetUp() override
    {
        PropertyPanelTest::SetUp();
        using T = TestInstrument;
        PropertyListing &l = PropertyEditor::createListing(KindNumericDisplay);
        HeadingRow::addRow(l, "Numerische Digitalanzeige");
        SeparatorRow::addRow(l);
        TextWithCheckRow::addRow<T>(l, "Name", "Zeigen", &T::getName, &T::setNameLogged,
                                    &T::getShowName, &T::setShowName);
        // This check box, the one beside the name and the one for fixed decimals use the same
        // show-name flag, so they load the same state.
        FormulaWithCheckRow::addRow<T>(l, &T::getSource, &T::setSourceLogged, &T::getShowName,
                                       &T::setShowName);
        TextWithCheckRow::addRow<T>(l, "Einheit", "Zeigen", &T::getUnit, &T::setUnit,
                                    &T::getShowUnit, &T::setShowUnit);
        SeparatorRow::addRow(l);
        IntRangeRow::addRow<T>(l, "Position", "X =", "Y =", &T::getLeft, &T::setLeft, &T::getTop,
                               &T::setTop);
        IntRangeRow::addRow<T>(l, "Abmaße", "Breite", "Höhe", &T::getWidth, &T::setWidth,
                               &T::getHeight, &T::setHeight);
        SeparatorRow::addRow(l);
        IntegerRow::addRow<T>(l, "Nachkommastellen", &T::getCount, &T::setCount);
        CheckBoxRow::addRow<T>(l, "Feste Kommastellen", "", &T::getShowName, &T::setShowName);
        SeparatorRow::addRow(l);
        FontRow::addRow<T>(l, "Schriftart", &T::fontDescription, &T::setFontDescription);
        m_background = &ColorRow::addRow<T>(l, "Hintergrundfarbe", &T::getBackgroundColor,
                                            &T::setBackgroundColor);
        m_frameColor = &ColorRow::addRow<T>(l, "Rahmenfarbe", &T::getFrameColor, &T::setFrameColor);
        IntegerRow::addRow<T>(l, "Rahmenbreite", &T::getFrameWidth, &T::setFrameWidth);
        SeparatorRow::addRow(l);
        HelpTextRow::addRow(
            l, 140,
            "Zeigt Zahlenwert numerisch an, der sich aus der in Eingang definierten "
            "Berechnungsvorschrift bestimmt. Eingangswerte müssen als Zahlenwert (\"F\") "
            "formatiert sein \r\nBsp: Eingang \"#5+1\" führt mit Befehl \"#5F12,3;\" zur "
            "Anzeige \"13,3\"");
        SeparatorRow::addRow(l);

        // Set before show(), so that the rows are filled under the German locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // show() picks the column by kind, so the kind has to change before it is called.
        m_instrument->m_kind = KindNumericDisplay;
        m_instrument->setName("Temperatur");
        m_instrument->setSource("#5+1");
        m_instrument->m_unit = QStringLiteral(" °C");
        m_instrument->m_count = 2;
        m_instrument->m_font = {"DejaVu Sans", 16, 0x000000, false, false, false, false};
        // Three equal bytes give the same grey whichever end holds red: 0xC0 is 192 in each
        // channel.
        m_instrument->setFrameColor(0xC0C0C0);
        show(m_instrument);
        // Layout and painting have to be finished before the test measures widths and reads
        // pixels.
        QApplication::processEvents();
    }

    // The colour in the middle of a widget as the panel draws it.
    QColor drawnColor(QWidget *w)
    {
        // Grabs the whole window rather than the widget, so clipping and anything drawn on top
        // count too. The widget's centre must therefore lie in the visible part of the scroll
        // area; its window position is used directly as an image pixel, which fits a device pixel
        // ratio of 1.
        const QImage shot = m_window.grab().toImage();
        return shot.pixelColor(w->mapTo(&m_window, w->rect().center()));
    }
};

TEST_F(NumericDisplayListingTest, ListingDrawsItsSwatchesTextsAndScrollBar)
{
    PropertyListing *l = PropertyEditor::listingFor(KindNumericDisplay);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->m_entries.size(), 19u);
    // Twelve rows of 40 make 480, six separators of 1 add 6 and the help text adds 140, which
    // gives 626.
    EXPECT_EQ(l->m_runningHeight, 626);
    EXPECT_TRUE(l->m_rowBox->verticalScrollBar()->isVisible());
    EXPECT_FALSE(l->m_rowBox->horizontalScrollBar()->isVisible());

    // The background row starts at 364 and the frame colour row at 404, so both are sampled with
    // the column scrolled to the top.
    EXPECT_EQ(drawnColor(m_background->m_swatch), QColor(255, 255, 255));
    EXPECT_EQ(drawnColor(m_frameColor->m_swatch), QColor(192, 192, 192));

    // Texts are shown in full, however long they are.
    for (QLabel *label : l->m_rowBox->findChildren<QLabel *>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    // The search also reaches boxes nested inside rows; a box narrower than its size hint would
    // cut off its caption.
    for (QCheckBox *box : l->m_rowBox->findChildren<QCheckBox *>())
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();

    // An unset and an empty variable are treated alike: no picture is written. The folder has to
    // exist, since save() does not create one.
    if (const QByteArray dir = qgetenv("PULTARO_RENDER_DIR"); !dir.isEmpty()) {
        const QString base = QString::fromLocal8Bit(dir);
        m_panel->grab().save(base + "/property_listing_top.png");
        // The column is taller than the panel, so a second picture is taken at the end of the
        // range, after the events of the scroll have run.
        l->m_rowBox->verticalScrollBar()->setValue(l->m_rowBox->verticalScrollBar()->maximum());
        QApplication::processEvents();
        m_panel->grab().save(base + "/property_listing_bottom.png");
    }
}

} // namespace
