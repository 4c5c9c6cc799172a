#include "ControlCenter/HelpViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

// Resources compiled into a static library are linked in only when something refers to
// them: the viewer registers its document itself.
static void initialiseHelpResources()
{
    Q_INIT_RESOURCE(HelpDocuments);
}

namespace horvex {

QString HelpViewer::readme()
{
    initialiseHelpResources();
    QFile file(QStringLiteral(":/help/README.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString HelpViewer::helpText()
{
    QStringList shown;
    bool inSetUp = false;
    for (const QString& line : readme().split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("## ")))
            inSetUp = line.startsWith(QLatin1String("## Set it up"));
        if (!inSetUp)
            shown.append(line);
    }
    return shown.join(QLatin1Char('\n'));
}

HelpViewer::HelpViewer(const QString& heading, QWidget* parent) : QDialog(parent), m_heading(heading)
{
    setObjectName(QStringLiteral("help-viewer"));
    setWindowTitle(QStringLiteral("Rarirad Erud Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 640);
    auto* column = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("help-viewer-text"));
    m_browser->setOpenExternalLinks(true);
    // Room around the text, as a page of help has, rather than the editor's narrow default.
    m_browser->document()->setDocumentMargin(14);
    m_browser->setMarkdown(helpText());
    column->addWidget(m_browser, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("help-viewer-close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close, 0, Qt::AlignRight);

    // The section asked for, found by its title among the document's headings.
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() > 0 && !m_heading.isEmpty() && block.text().startsWith(m_heading)) {
            m_shownHeading = block.text();
            QTextCursor cursor(block);
            m_browser->setTextCursor(cursor);
            break;
        }
    setAccessibleDescription(m_shownHeading);
}

void HelpViewer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shownHeading.isEmpty())
        return;
    // The section's title at the top of the view, once the text is laid out at its width.
    const QTextBlock block = m_browser->textCursor().block();
    const QRectF box = m_browser->document()->documentLayout()->blockBoundingRect(block);
    m_browser->verticalScrollBar()->setValue(int(box.top()));
}

} // namespace horvex
