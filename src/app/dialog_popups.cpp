#include "app/dialog_popups.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

bool belongsTo(const QObject *object, const QObject *owner)
{
    for (; object != nullptr; object = object->parent())
        if (object == owner)
            return true;
    return false;
}

void closePopupsOf(QDialog &dialog)
{
    // Popups stack; the innermost is the active one.
    while (QWidget *popup = QApplication::activePopupWidget()) {
        if (!belongsTo(popup, &dialog))
            break;
        popup->hide();
    }
    for (QCompleter *completer : dialog.findChildren<QCompleter *>())
        if (QAbstractItemView *list = completer->popup(); list != nullptr && list->isVisible())
            list->hide();
}

// Watches the completion lists of one dialog for being shown while the dialog is hidden.
class HiddenDialogPopupGuard : public QObject
{
public:
    explicit HiddenDialogPopupGuard(QDialog &dialog) : QObject(&dialog), m_dialog(dialog)
    {
        // The file dialog makes its controls when it is first shown.
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == &m_dialog) {
            if (e->type() == QEvent::Show)
                for (QCompleter *completer : m_dialog.findChildren<QCompleter *>())
                    if (QAbstractItemView *list = completer->popup())
                        list->installEventFilter(this);
            return false;
        }
        if (e->type() == QEvent::Show && !m_dialog.isVisible()) {
            // Not from within its own show: the window is being mapped right now.
            QPointer<QWidget> popup = qobject_cast<QWidget *>(watched);
            QTimer::singleShot(0, this, [this, popup] {
                if (popup && !m_dialog.isVisible())
                    popup->hide();
            });
        }
        return false;
    }

private:
    QDialog &m_dialog;
};

} // namespace

void closePopupsWhenFinished(QDialog &dialog)
{
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] { closePopupsOf(dialog); });
    new HiddenDialogPopupGuard(dialog);
}
