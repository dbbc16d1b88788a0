/*
 * Sizes pass down in two steps: the event filter on the parent panel copies the panel's rectangle
 * to the form, and the form's own resize event hands it to the scroll areas directly beneath it.
 * TPropertyEditor is told of the form when it is built and again when it is destroyed.
 */
#include "editing/uPropertyForm.h"

#include <QEvent>
#include <QScrollArea>

#include "editing/uPropertyEditorBase.h"

TPropertyForm::TPropertyForm(QWidget *panelProperties) : QWidget(panelProperties)
{
    setObjectName(QStringLiteral("PropertyForm"));
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->hide();
    if (panelProperties) {
        setGeometry(panelProperties->rect());
        panelProperties->installEventFilter(this);
    }
    TPropertyEditor::AttachForm(this);
}

TPropertyForm::~TPropertyForm()
{
    TPropertyEditor::DetachForm(this);
}

void TPropertyForm::Adopt(QScrollArea *rowBox)
{
    rowBox->setParent(this);
    // A box adopted between resizes gets its size here, since resizeEvent reaches only boxes that
    // are already children.
    rowBox->setGeometry(rect());
}

void TPropertyForm::HidePanel()
{
    TPropertyEditor::HidePanel();
}

bool TPropertyForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
}

void TPropertyForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Direct children only, so a scroll area nested inside a listing keeps its own geometry.
    for (QScrollArea *box : findChildren<QScrollArea *>(Qt::FindDirectChildrenOnly))
        box->setGeometry(rect());
}
