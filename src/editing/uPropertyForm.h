#pragma once

#include <QWidget>

#include "app/uModeParts.h"

class QScrollArea;

// The borderless form that hosts the property listings. The main window creates it once inside
// its PanelProperties; it fills that panel and follows its size. Every listing's RowBox is a
// child of the form and fills it; only the listing being shown is visible. The panel itself is
// shown by TPropertyEditor::ShowFor and hidden by HidePanel, and is hidden from the start.
//
//   mainForm.PropertyPanel = new TPropertyForm(mainForm.PanelProperties); // owned by the panel
//
// Listings may be built before or after the form exists. GUI thread only.
class TPropertyForm : public QWidget, public TPropertyPanelIface
{
    Q_OBJECT
public:
    explicit TPropertyForm(QWidget *panelProperties);
    ~TPropertyForm() override;

    // Present but never shown; the listings bring their own boxes.
    QScrollArea *ScrollBox1;

    // Fits a listing's box to the form (called when a box is adopted).
    void Adopt(QScrollArea *rowBox);

    // TPropertyPanelIface: TPropertyEditor::HidePanel.
    void HidePanel() override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
};
