#pragma once

// The wait overlay of a worker: it lies over the locked control and shows a greyed picture of it with a box in the
// middle, holding the caption, the detail text beside the wait picture, a progress bar and a cancel button. It is
// drawn into an off-screen picture and copied in one step, so it does not flicker.

#include <memory>

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/zel_panel.h"

class QProgressBar;
class QPushButton;
class TZelSimpleThread;

class TZelSimpleThreadOverlay : public TZelPanel {
    Q_OBJECT
public:
    // The box's width: half the overlay's, but no less than this and no more than that.
    static constexpr int kMinBoxWidth = 250;
    static constexpr int kMaxBoxWidth = 800;
    // The smallest transfer, in bytes, for which a rate is worth showing.
    static constexpr int kRateMinimum = 0x40000;

    explicit TZelSimpleThreadOverlay(TZelSimpleThread& thread);
    ~TZelSimpleThreadOverlay() override;
    TZelSimpleThreadOverlay(const TZelSimpleThreadOverlay&) = delete;
    TZelSimpleThreadOverlay& operator=(const TZelSimpleThreadOverlay&) = delete;

    // Draws the overlay anew from the worker's progress and places the bar and the button.
    void Render();

    [[nodiscard]] QProgressBar* ProgressBar() const { return bar_; }
    [[nodiscard]] QPushButton* CancelButton() const { return cancel_; }
    // The box as last drawn, in the overlay's coordinates.
    [[nodiscard]] QRect BoxRect() const { return box_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateBar();

    std::weak_ptr<TZelSimpleThread> thread_;
    QPointer<QWidget> lockControl_;
    QPixmap picture_;  // the wait picture; null when the program has none
    QPixmap rendered_; // what paintEvent copies
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool barTextShown_ = false;
    bool rendering_ = false; // drawing the control sends pending resizes, this overlay's among them
    QRect box_;
};

// The bar's text while a transfer rate is shown: "42% (1,5 MB/s 00:00:12 ETA)". Empty when there is nothing to show:
// a transfer below kRateMinimum bytes, no position yet, or no two different counter readings.
QString SimpleThreadRateText(int position, int max, std::int64_t rateStartCounter, std::int64_t rateCounter);
