/*
 * Builds the fixed-size status window of the analyzer: a status text, a counter with its label, a
 * result list, and Stop and Exit buttons. The widgets are laid out in dialog units derived from
 * the window font. The setters only change widget content. Stop and Exit emit the stopCommand and
 * exitCommand signals; once Exit has run, both return at once, so a closed window emits nothing
 * further.
 */
#include "analyzer/StatusDialog.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>

namespace torv {

namespace {

// The window's icon: a marked place, an arc and a transition bar.
QPixmap torvIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, size / 16.0));
    // The circle's radius is 0.22 of the icon size, the token inside it a third of that, and the
    // arc runs from the circle's right edge to the bar at 0.75.
    const double r = size * 0.22;
    const QPointF c(size * 0.3, size * 0.5);
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::black);
    p.drawEllipse(c, r / 3, r / 3);
    p.drawLine(QPointF(c.x() + r, c.y()), QPointF(size * 0.75, c.y()));
    p.fillRect(QRectF(size * 0.75, size * 0.2, size * 0.1, size * 0.6), Qt::black);
    return pm;
}

} // namespace

StatusDialog::StatusDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TORV_APP");
    // Dialog units of the window's font: a quarter of the average character width across, an eighth
    // of the line height down.
    const QFontMetrics fm(font());
    // Example: an average width of 8 and a height of 16 pixels give ux=uy=2, so the window becomes
    // 520 by 400 pixels.
    const double ux = fm.averageCharWidth() / 4.0, uy = fm.height() / 8.0;
    auto at = [&](QWidget* w, int x, int y, int cx, int cy) {
        // Each value is rounded to the nearest pixel by adding 0.5 before truncation.
        w->setGeometry(int(x * ux + 0.5), int(y * uy + 0.5), int(cx * ux + 0.5), int(cy * uy + 0.5));
    };
    setFixedSize(int(260 * ux + 0.5), int(200 * uy + 0.5));

    auto* icon = new QLabel(this);
    // The pixmap side is 24 vertical units, while the label box is 24 horizontal by 24 vertical
    // units.
    icon->setPixmap(torvIcon(int(24 * uy)));
    at(icon, 8, 8, 24, 24);
    auto* name = new QLabel("TORV - analyzer of Net Condition/Event Systems", this);
    at(name, 40, 8, 212, 10);
    auto* version = new QLabel("Version 1.0, batch analyzer of nets and timed CTL formulae", this);
    at(version, 40, 20, 212, 10);

    status_ = new QLabel(this);
    status_->setObjectName("status");
    at(status_, 8, 48, 80, 8);
    counterLabel_ = new QLabel(this);
    counterLabel_->setObjectName("counterLabel");
    counterLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    at(counterLabel_, 150, 48, 70, 8);
    counter_ = new QLabel(this);
    counter_->setObjectName("counter");
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    at(counter_, 220, 48, 30, 8);
    results_ = new QListWidget(this);
    results_->setObjectName("results");
    results_->setSelectionMode(QAbstractItemView::NoSelection);
    results_->setAccessibleName("Results...");
    at(results_, 8, 60, 244, 100);
    stop_ = new QPushButton("Stop", this);
    stop_->setObjectName("stop");
    at(stop_, 85, 170, 30, 14);
    exit_ = new QPushButton("Exit", this);
    exit_->setObjectName("exit");
    at(exit_, 145, 170, 30, 14);
    // Enter belongs to Stop (an accelerator), not to a default button.
    stop_->setAutoDefault(false);
    exit_->setAutoDefault(false);
    connect(stop_, &QPushButton::clicked, this, &StatusDialog::Stop);
    connect(exit_, &QPushButton::clicked, this, &StatusDialog::Exit);

    // Ctrl+C and Ctrl+S act as Stop, Ctrl+Q and Ctrl+E as Exit, through the same guarded slots as
    // the buttons.
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_S)})
        connect(new QShortcut(k, this), &QShortcut::activated, this, &StatusDialog::Stop);
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_E)})
        connect(new QShortcut(k, this), &QShortcut::activated, this, &StatusDialog::Exit);

    setWindowIcon(QIcon(torvIcon(64)));
    SetWindowCaption("");
    // Stop starts disabled; SetStopEnabled turns it on.
    SetStopEnabled(false);
}

void StatusDialog::SetStatus(const QString& text) { status_->setText(text); }
void StatusDialog::SetCounterLabel(const QString& text) { counterLabel_->setText(text); }
// Zero shows an empty counter rather than "0".
void StatusDialog::SetCounter(uint32_t n) { counter_->setText(n == 0 ? QString() : QString::number(n)); }
void StatusDialog::AddResult(const QString& text) {
    results_->addItem(text);
    // Scrolling keeps the newest result visible.
    results_->scrollToBottom();
}
void StatusDialog::SetWindowCaption(const QString& text) {
    setWindowTitle(text.isEmpty() ? QString("TORV") : QString("TORV - %1").arg(text));
}
void StatusDialog::SetStopEnabled(bool on) { stop_->setEnabled(on); }

void StatusDialog::Stop() {
    if (exited_) return;
    emit stopCommand();
    // Disabled after one press, so a second press cannot emit again until SetStopEnabled(true) is
    // called.
    stop_->setEnabled(false);
}

void StatusDialog::Exit() {
    if (exited_) return;
    // Set before the signal, so any Stop or Exit triggered while exitCommand is handled is already
    // ignored.
    exited_ = true;
    emit exitCommand();
    hide();
}

void StatusDialog::closeEvent(QCloseEvent* e) {
    Exit();
    // Closing the window counts as Exit; the event is accepted so the window closes.
    e->accept();
}

void StatusDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Return and Enter are not passed on to QDialog::keyPressEvent; every other key is.
        Stop();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace torv
