#pragma once

#include <QWidget>

#include "editing/mode_parts.h"

class QScrollArea;

// The borderless form that hosts the property listings. The main window creates it once inside
// its m_propertyArea; it fills that panel and follows its size. Every listing's m_rowBox is a
// child of the form and fills it; only the listing being shown is visible. The panel itself is
// shown by PropertyEditor::showFor and hidden by hidePanel, and is hidden from the start.
//
//   mainForm.m_propertyPanel = new PropertyForm(mainForm.m_propertyArea); // owned by the panel
//
// Listings may be built before or after the form exists. GUI thread only.
class PropertyForm : public QWidget, public PropertyPanelInterface
{
    Q_OBJECT
public:
    explicit PropertyForm(QWidget *panelProperties);
    ~PropertyForm() override;

    // Present but never shown; the listings bring their own boxes.
    QScrollArea *m_scrollArea;

    // Fits a listing's box to the form (called when a box is adopted).
    void adopt(QScrollArea *rowBox);

    // PropertyPanelInterface: PropertyEditor::hidePanel.
    void hidePanel() override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
};
