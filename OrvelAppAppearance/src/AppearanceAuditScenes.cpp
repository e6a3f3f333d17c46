#include <OrvelAppAppearance/OrvelAppearanceAudit.h>

#include <QMessageBox>
#include <QPointer>

namespace OrvelAppAppearance {

OrvelAppearanceAudit::Scene OrvelAppearanceAudit::errorScene()
{
    return Scene{
        QStringLiteral("error-dialog"),
        [](const Scene::Shown& shown, const Scene::Failed&) {
            // One dialog at a time: the one of the previous scheme goes when the next is made.
            static QPointer<QMessageBox> dialog;
            delete dialog;
            dialog = new QMessageBox;
            dialog->setIcon(QMessageBox::Warning);
            dialog->setTextFormat(Qt::PlainText);
            dialog->setText(QStringLiteral("操作未完成"));
            dialog->setInformativeText(QStringLiteral("这是隔离验收中的错误提示，请重试。"));
            dialog->addButton(QStringLiteral("重试"), QMessageBox::AcceptRole);
            dialog->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
            shown(dialog);
        },
    };
}

}  // namespace OrvelAppAppearance
