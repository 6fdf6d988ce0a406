#pragma once
// CMeasureProgressBar: a progress bar drawn as the progress window draws its own: the done
// part blue, the rest white, inside a black frame, with the percentage ("42.37 %") in
// black across the middle. A QProgressBar underneath, 0 to 10000, so that screen readers
// read its value as they read any bar's.
#include <QProgressBar>

class CMeasureProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit CMeasureProgressBar(QWidget* parent);

    // ratio from 0 to 1.
    void SetRatio(double ratio);
    double GetRatio() const;
    QString text() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
