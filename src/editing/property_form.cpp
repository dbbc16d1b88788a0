/*
 * Hosts the listings' scroll boxes and keeps each one as large as the form, which itself follows
 * its parent panel through an event filter. Construction registers the form with PropertyEditor
 * and destruction withdraws it. A box handed to adopt becomes a Qt child, and resizeEvent finds it
 * as such.
 */
#include "editing/property_form.h"

#include <QEvent>
#include <QScrollArea>

#include "editing/property_editor_base.h"

PropertyForm::PropertyForm(QWidget *panelProperties) : QWidget(panelProperties)
{
    setObjectName(QStringLiteral("PropertyForm"));
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollArea->hide();
    if (panelProperties) {
        setGeometry(panelProperties->rect());
        panelProperties->installEventFilter(this);
    }
    PropertyEditor::attachForm(this);
}

PropertyForm::~PropertyForm()
{
    // Runs before QWidget deletes the children, so the adopted boxes still exist here.
    PropertyEditor::detachForm(this);
}

void PropertyForm::adopt(QScrollArea *rowBox)
{
    rowBox->setParent(this);
    rowBox->setGeometry(rect());
}

void PropertyForm::hidePanel()
{
    PropertyEditor::hidePanel();
}

bool PropertyForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
}

void PropertyForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    for (QScrollArea *box : findChildren<QScrollArea *>(Qt::FindDirectChildrenOnly))
        box->setGeometry(rect());
}
