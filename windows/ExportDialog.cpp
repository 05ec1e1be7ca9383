/*
 * Asks for a calendar file, exports the document's events to it and updates which file the
 * document keeps up to date. ExportDialog only collects the name and the tick and writes nothing
 * itself. ExportToCalendar runs it, exports first, then stores the choice, and last builds the
 * message from the export's report.
 */
#include "windows/ExportDialog.h"

#include "core/eventdocument.h"
#include "core/workflows.h"
#include "widgets/MessageBoxes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavio::windows {

using namespace tavio::widgets;

ExportDialog::ExportDialog(const EventDocument &document, QWidget *parent)
    : QDialog(parent)
    , m_fileName(new QLineEdit(this))
    , m_keepUpToDate(new QCheckBox(tr("&Keep this file up to date"), this))
{
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(tr("Export to calendar"));

    const QString kept = document.calendarFile();
    m_fileName->setObjectName(QStringLiteral("FileName"));
    m_fileName->setText(QDir::toNativeSeparators(
        kept.isEmpty() ? QDir::home().filePath(QStringLiteral("anniversaries.ics")) : kept));
    m_fileName->setMinimumWidth(m_fileName->fontMetrics().averageCharWidth() * 48);
    m_keepUpToDate->setObjectName(QStringLiteral("KeepUpToDate"));
    // Ticked at the start only if a file is already kept, so confirming the dialog unchanged
    // leaves that choice as it was.
    m_keepUpToDate->setChecked(!kept.isEmpty());
    m_keepUpToDate->setToolTip(tr("Rewrite the file after every change of the list, for a "
                                  "calendar that subscribes to it"));

    auto *browse = new QPushButton(tr("&Browse…"), this);
    browse->setObjectName(QStringLiteral("BrowseBtn"));
    connect(browse, &QPushButton::clicked, this, &ExportDialog::browse);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Export"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ExportBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Runs only when the text changes, not for the text set above. Trimming here matches
    // fileName(), so a name of spaces alone cannot be exported.
    connect(m_fileName, &QLineEdit::textChanged, this, [this, buttons](const QString &text) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
    });

    auto *row = new QHBoxLayout;
    row->addWidget(m_fileName, 1);
    row->addWidget(browse);
    auto *form = new QFormLayout;
    // A label given a layout has no buddy of its own: Alt+F reaches the name through this one.
    auto *label = new QLabel(tr("Calendar &file:"), this);
    label->setObjectName(QStringLiteral("FileNameLabel"));
    label->setBuddy(m_fileName);
    form->addRow(label, row);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_keepUpToDate);
    layout->addWidget(buttons);
}

// Undoes the native separators shown in the field, so callers get a path with forward slashes and
// no surrounding spaces.
QString ExportDialog::fileName() const
{
    return QDir::fromNativeSeparators(m_fileName->text().trimmed());
}

bool ExportDialog::keepUpToDate() const
{
    return m_keepUpToDate->isChecked();
}

void ExportDialog::browse()
{
    const QString chosen = QFileDialog::getSaveFileName(
        this, tr("Export to calendar"), fileName(), tr("Calendars (*.ics);;All files (*)"));
    // A cancelled file dialog returns an empty string; the name typed before then stays.
    if (!chosen.isEmpty()) {
        m_fileName->setText(QDir::toNativeSeparators(chosen));
    }
}

void ExportToCalendar(QWidget *parent, EventDocument &document)
{
    ExportDialog dialog(document, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Comes before the choice is stored: if the export throws, the document still keeps the file
    // it kept before.
    const ExportReport report = ExportEvents(document.store(), dialog.fileName());
    const QString &fileName = report.calendarFile;
    // Three cases: ticked, this file becomes the kept one; unticked and the same file as the kept
    // one, it is forgotten; unticked and another file, the kept one stays, so a single export
    // elsewhere does not end the updating. QFileInfo compares the files rather than the spelling
    // of their paths.
    if (dialog.keepUpToDate()) {
        document.setCalendarFile(fileName);
    } else if (QFileInfo(document.calendarFile()) == QFileInfo(fileName)) {
        document.setCalendarFile(QString());
    }
    const qsizetype written = report.written;
    // The path is filled in last, after the count, so a "%1" within a file name is not taken for a
    // placeholder.
    QString text = written == 1
        ? ExportDialog::tr("1 event was written to %1.").arg(QDir::toNativeSeparators(fileName))
        : ExportDialog::tr("%1 events were written to %2.")
              .arg(written)
              .arg(QDir::toNativeSeparators(fileName));
    if (!report.leftOut.isEmpty()) {
        // The number is put into this sentence before it is appended, so the path already in the
        // text is not searched for placeholders.
        text += u' '
            + ExportDialog::tr(
                "Left out, as their dates are outside the range this program can export: %1.")
                  .arg(report.leftOut.size());
    }
    if (dialog.keepUpToDate()) {
        text += u' ' + ExportDialog::tr("It will be rewritten after every change of the list.");
    }
    ShowInformation(parent, text);
}

} // namespace tavio::windows
