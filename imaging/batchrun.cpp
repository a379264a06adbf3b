// Runs the batch over the listed pictures: output names and folder, the
// questions before replacing files, progress and the final summary.
#include "imaging/mainwindow.h"

#include "imaging/batchreport.h"
#include "imaging/overwrite.h"
#include "imaging/preview.h"

#include "common/dib.h"
#include "common/filedialog.h"
#include "common/grid.h"
#include "common/messages.h"
#include "common/progress.h"
#include "platform/files.h"
#include "platform/heap.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>

#include <optional>

namespace imaging {

bool MainWindow::makeOutputFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return true;
    mosvel::MsgBox(QStringLiteral("无法创建图片输出目录“%1”,请重新设置图片输出目录!").arg(folder),
                   mosvel::MsgButtons::Ok, mosvel::MsgIcon::Warning, kTitle);
    return false;
}

void MainWindow::showBatchResult(const QString &source, const QImage &result)
{
    // The path box names the picture the preview shows. The preview keeps
    // a copy no larger than it shows, not the whole result (up to a GB).
    ++m_previewGeneration;
    m_processed = PreviewCopy(result);
    m_processedSize = result.size();
    m_preview->setReducedPicture(m_processed, m_processedSize);
    const QSignalBlocker quiet(m_txt[0]);
    m_txt[0]->setText(source);
}

void MainWindow::RunBatch(int first, int last)
{
    if (m_running)
        return;
    const int fixed = m_grid->FixedRows();
    if (fixed >= m_grid->Rows()) {
        mosvel::MsgBox(QStringLiteral("未添加图片,请先在图片导入中添加要批量处理的图片!"), mosvel::MsgButtons::Ok,
                       mosvel::MsgIcon::None, kTitle);
        return;
    }
    QString folder = m_txt[1]->text();
    if (folder.isEmpty()) {
        mosvel::MsgBox(QStringLiteral("未设置图片输出目录,请先设置图片输出目录!"), mosvel::MsgButtons::Ok,
                       mosvel::MsgIcon::None, kTitle);
        return;
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (first < 0) {
        first = fixed;
        last = m_grid->Rows() - 1;
    }
    if (first >= m_grid->Rows() || first < fixed)
        return;
    last = qMin(last, m_grid->Rows() - 1);
    if (!makeOutputFolder(folder))
        return;

    m_running = true;
    m_tabs->setEnabled(false);
    menuBar()->setEnabled(false);
    mosvel::ShowProgress(QStringLiteral("正在批量处理图片..."), m_grid->Rows() - fixed, 0);

    QStringList sources;
    for (int row = first; row <= last; ++row)
        sources << m_grid->TextMatrix(row, m_grid->Cols() - 1);
    // Pictures are made and written beside their places ahead on every core
    // within the memory budget, less what the preview keeps; questions,
    // messages and the files' coming into place still go in list order.
    std::optional<BatchQueue> queue;
    queue.emplace(sources, folder, currentSettings(), m_op[0]->isChecked(), m_hs[1]->value(),
                  qMax<qint64>(m_batchBudget - kPreviewCopyBytes, 0));
    m_batch = &*queue;
    int count = 0;
    int remembered = 0;
    QList<QPair<QString, QString>> failures;
    for (const QString &source : std::as_const(sources)) {
        const BatchOutcome o = queue->takeNext();
        if (!mosvel::ProgressShown())
            break; // the user closed the progress window: stop here
        for (const QString &m : o.result.messages)
            mosvel::MsgBox(m, mosvel::MsgButtons::Ok, mosvel::MsgIcon::None, kTitle);
        if (!o.result.ok) {
            failures.append({source, o.result.error});
        } else {
            showBatchResult(source, o.result.image);
            const QString out = BatchOutputPath(folder, source, m_op[0]->isChecked());
            // What is no file to write is named in the summary, unasked.
            const QString refused = mosvel::UserSaveRefusal(out);
            bool write = refused.isEmpty();
            if (!write) {
                failures.append({source, refused});
            } else if (QFileInfo::exists(out)) {
                if (QWidget *p = mosvel::ProgressWindow())
                    p->hide();
                if (remembered < 10)
                    remembered = AskOverwrite(QStringLiteral("图片:“%1”已经存在,是否覆盖?").arg(out), this);
                write = remembered % 10 != 0;
                if (QWidget *p = mosvel::ProgressWindow())
                    p->show();
                // A file that may not be replaced (read-only) is named in
                // the summary with the words every save uses.
                const QString kept = write ? mosvel::ReplaceRefusal(out) : QString();
                if (!kept.isEmpty()) {
                    failures.append({source, kept});
                    write = false;
                }
            }
            QString why = o.saveError;
            if (write && o.written && o.file->commit(&why))
                ++count;
            else if (write)
                failures.append({source, QStringLiteral("保存图片出错(%1)").arg(why)});
        }
        mosvel::StepProgress(1, QStringLiteral("pages"));
    }
    m_batch = nullptr;
    queue.reset();
    mosvel::CloseProgress();
    m_tabs->setEnabled(true);
    menuBar()->setEnabled(true);
    m_running = false;
    // What the batch freed goes back to the system before the summary.
    platform::giveBackFreedMemory();
    mosvel::MsgBox(BatchSummary(count, failures), mosvel::MsgButtons::Ok, mosvel::MsgIcon::Information, kTitle);
}

} // namespace imaging
