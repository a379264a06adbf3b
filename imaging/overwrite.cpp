/*
 * Asks whether to replace a file. It builds a modal dialog that stays on top, with 覆盖 and 跳过
 * buttons and a 全部 check box, and turns the click into one number. The buttons' handlers write
 * that number into a local variable, which outlives the dialog's exec loop, and then accept the
 * dialog.
 */
#include "imaging/overwrite.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace imaging {

int AskOverwrite(const QString &message, QWidget *parent)
{
    QDialog dialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint);
    dialog.setWindowTitle(QStringLiteral("选择操作"));
    auto *v = new QVBoxLayout(&dialog);
    auto *label = new QLabel(message);
    label->setObjectName(QStringLiteral("LBL"));
    label->setWordWrap(true);
    label->setMinimumSize(360, 60);
    v->addWidget(label, 1);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    v->addWidget(line);
    auto *row = new QHBoxLayout;
    auto *overwrite = new QPushButton(QStringLiteral("覆   盖"));
    overwrite->setObjectName(QStringLiteral("Command1_0"));
    auto *skip = new QPushButton(QStringLiteral("跳   过"));
    skip->setObjectName(QStringLiteral("Command1_1"));
    auto *all = new QCheckBox(QStringLiteral("全部"));
    all->setObjectName(QStringLiteral("Chk"));
    row->addWidget(overwrite);
    row->addWidget(skip);
    // Enter skips: a file is only replaced by a deliberate click on 覆盖.
    skip->setDefault(true);
    skip->setFocus();
    row->addWidget(all);
    row->addStretch();
    v->addLayout(row);
    // The answer stays 0 unless a button handler runs, so closing the dialog by its close box
    // answers skip.
    int code = 0;
    QObject::connect(overwrite, &QPushButton::clicked, &dialog, [&] {
        // Example: 覆盖 with 全部 ticked gives 10 + 1 = 11, and with it unticked gives 0 + 1 = 1.
        code = (all->isChecked() ? 10 : 0) + 1;
        dialog.accept();
    });
    QObject::connect(skip, &QPushButton::clicked, &dialog, [&] {
        // Skip has no 1 added: 全部 ticked gives 10, unticked gives 0.
        code = all->isChecked() ? 10 : 0;
        dialog.accept();
    });
    dialog.exec();
    return code;
}

} // namespace imaging
