#pragma once
// A share-target activation's operation: the shared files, and the report
// back to whoever shared them (completed once, or failed with a text).

#include <QObject>
#include <QStringList>

namespace platform::appmodel {

class ShareOperation : public QObject
{
    Q_OBJECT
public:
    explicit ShareOperation(QStringList files, QObject *parent = nullptr) : QObject(parent), _files(std::move(files)) {}
    QStringList Files() const { return _files; }
    bool IsReported() const { return _reported; }

    void ReportCompleted()
    {
        if (_reported) return;
        _reported = true;
        emit Completed();
    }
    void ReportError(const QString &text)
    {
        if (_reported) return;
        _reported = true;
        emit Failed(text);
    }

signals:
    void Completed();
    void Failed(const QString &text);

private:
    QStringList _files;
    bool _reported = false;
};

} // namespace platform::appmodel
