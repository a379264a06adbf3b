// The card 使用帮助: how to use the program.
#include "imaging/mainwindow.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace imaging {

// Builds the help card as a new widget with no parent: a read-only box holding the usage guide,
// laid out as the card's only child so it fills the card.
QWidget *MainWindow::buildHelpCard()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("Pic3"));
    auto *v = new QVBoxLayout(card);
    auto *help = new QPlainTextEdit;
    help->setObjectName(QStringLiteral("THelp"));
    // Read-only keeps the guide from being edited while its text can still be selected and copied.
    help->setReadOnly(true);
    // The guide is fixed text and is not read from the window, so it must be changed by hand
    // whenever a button, menu, option or file type it names changes.
    help->setPlainText(QStringLiteral(
        "一、图片导入\n"
        "    点击“添加图片”选择一个或多个图片文件（JPG、BMP、PNG、GIF、TIF），它们会列在表格中；"
        "选中若干行后点击“移除图片”可将其从列表中去掉（不会删除文件）。点击“文件路径”标题可按路径排序。\n\n"
        "二、旋转/尺寸/水印\n"
        "    1. 在“文件输出设置”中选择输出目录、输出文件类型（BMP 或 JPG）及 JPG 质量。\n"
        "    2. 在“批处理设置”中选择一种操作：图像缩放、图像裁切或图像旋转，并设置相应参数。"
        "比例可写成 3/4、75% 或 0.75。\n"
        "    3. 在“水印内容设置”中设置图片水印与文字水印的位置、边距、透明度和阴影。"
        "图片水印中与“透明色”相近的颜色不会被绘出，相近程度可在菜单“设置—透明色过渡区”中调整。\n"
        "    4. 点击微缩图可在右侧预览处理效果；预览上方的按钮可放大、缩小或适应窗口。\n"
        "    5. “单图处理”只处理当前选中的图片，“批量处理”处理列表中的全部图片。"
        "输出文件已存在时会询问是否覆盖，勾选“全部”后本次处理不再询问。关闭进度窗口可中止处理。\n\n"
        "三、屏幕截图\n"
        "    可截取当前窗口、指定区域或整个屏幕，截图前可设置延时和是否连同鼠标截取。"
        "截取指定区域时，拖动半透明框或其边角调整位置和大小，方向键每次移动一个像素，"
        "双击框内开始截图，按 Esc 放弃。截图可保存为 JPG（可设质量）或 BMP 文件。\n\n"
        "四、设置的保存\n"
        "    退出程序时所有设置都会保存，下次启动时自动恢复。"));
    v->addWidget(help);
    return card;
}

} // namespace imaging
