/*
 * Builds the form by appending to one byte array; Finish adds the closing line to a copy, so it
 * changes nothing in the object.
 */
#include "MultipartBody.h"

MultipartBody::MultipartBody(QByteArray boundary, bool leadingBlankLine) : m_boundary(std::move(boundary)) {
    if (leadingBlankLine) m_body = "\r\n";
}

// The value goes in as it is, so the boundary must not occur in it.
void MultipartBody::AddPart(const QByteArrayList& headerLines, const QByteArray& value) {
    m_body += "--" + m_boundary + "\r\n";
    for (const QByteArray& line : headerLines) m_body += line + "\r\n";
    m_body += "\r\n" + value + "\r\n";
}

QByteArray MultipartBody::Finish() const { return m_body + "--" + m_boundary + "--\r\n"; }
