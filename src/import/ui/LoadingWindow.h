#pragma once

#include <QFontMetrics>
#include <QWidget>

namespace calvenor::importer {

// The small "Loading..." window shown while a source file is opened.
class LoadingWindow : public QWidget
{
    Q_OBJECT
public:
    // Shows the window for `fileName` (not modal); the caller deletes it when the work is done.
    static LoadingWindow* showLoadingWindow(QWidget* owner, const QString& fileName);

    LoadingWindow(QWidget* owner, const QString& fileName);
    QString fileName() const { return m_fileName; }

    // The path shortened to `width` pixels: inner folders give way to "..." until it fits.
    static QString elidePath(const QString& path, const QFontMetrics& metrics, int width);

private:
    QString m_fileName;
};

} // namespace calvenor::importer
