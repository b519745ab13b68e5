// MultipartBody: the bytes of a multipart form as the services' servers read them: each part is
// "--<boundary>\r\n", its header lines each ended by "\r\n", an empty line, the value and "\r\n";
// the body ends with "--<boundary>--\r\n". Some servers want a blank line before the first part.
// Plain value; any thread.
#pragma once

#include <QByteArray>
#include <QByteArrayList>

class MultipartBody {
public:
    explicit MultipartBody(QByteArray boundary, bool leadingBlankLine = false);

    void AddPart(const QByteArrayList& headerLines, const QByteArray& value);
    // The whole body with its closing line.
    QByteArray Finish() const;
    QByteArray ContentType() const { return "multipart/form-data; boundary=" + m_boundary; }

private:
    QByteArray m_boundary;
    QByteArray m_body;
};
