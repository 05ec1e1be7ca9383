/*
 * Builds the XML bodies of WebDAV, CalDAV and CardDAV requests as byte arrays and sends nothing
 * itself. Each body starts its document, lets `declare` queue the namespace prefixes, then writes
 * its root element, so the prefixes land on the root. The two multiget functions differ only in
 * names and share `multigetBody`. No state is kept between calls, and QXmlStreamWriter escapes the
 * text and values it is given.
 */
#include "sync/DavRequests.h"

#include <QUrl>
#include <QXmlStreamWriter>

namespace tavio::sync {

namespace {

// Must run after writeStartDocument and before the root element: a namespace written while no
// element is open goes to the next one started. For a namespace left undeclared the writer would
// make up a prefix.
void declare(QXmlStreamWriter &xml, DavProtocol protocol)
{
    xml.writeNamespace(DavNs, QStringLiteral("D"));
    switch (protocol) {
    case DavProtocol::WebDav:
        break;
    case DavProtocol::CalDav:
        xml.writeNamespace(CalDavNs, QStringLiteral("C"));
        break;
    case DavProtocol::CardDav:
        xml.writeNamespace(CardDavNs, QStringLiteral("A"));
        break;
    }
}

QByteArray multigetBody(DavProtocol protocol, const QString &ns, const QString &report,
    const QString &data, const QStringList &hrefs)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    declare(xml, protocol);
    xml.writeStartElement(ns, report);
    xml.writeStartElement(DavNs, QStringLiteral("prop"));
    xml.writeEmptyElement(DavNs, QStringLiteral("getetag"));
    xml.writeEmptyElement(ns, data);
    xml.writeEndElement();
    for (const QString &href : hrefs) {
        // The path goes out percent-encoded and without a query: "/cal/a b.ics" is sent as
        // "/cal/a%20b.ics".
        xml.writeTextElement(DavNs, QStringLiteral("href"), QUrl(href).path(QUrl::FullyEncoded));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return body;
}

} // namespace

QByteArray PropfindBody(DavProtocol protocol, const QList<DavProperty> &props)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    declare(xml, protocol);
    xml.writeStartElement(DavNs, QStringLiteral("propfind"));
    xml.writeStartElement(DavNs, QStringLiteral("prop"));
    for (const DavProperty &prop : props) {
        xml.writeEmptyElement(prop.ns, prop.name);
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return body;
}

QByteArray SyncCollectionBody(const QString &token)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    declare(xml, DavProtocol::WebDav);
    xml.writeStartElement(DavNs, QStringLiteral("sync-collection"));
    // Written for an empty token too, so the element is present in the first report as well as in
    // later ones.
    xml.writeTextElement(DavNs, QStringLiteral("sync-token"), token);
    xml.writeTextElement(DavNs, QStringLiteral("sync-level"), QStringLiteral("1"));
    xml.writeStartElement(DavNs, QStringLiteral("prop"));
    xml.writeEmptyElement(DavNs, QStringLiteral("getetag"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return body;
}

QByteArray CalendarMultigetBody(const QStringList &hrefs)
{
    return multigetBody(DavProtocol::CalDav, CalDavNs, QStringLiteral("calendar-multiget"),
        QStringLiteral("calendar-data"), hrefs);
}

QByteArray AddressBookMultigetBody(const QStringList &hrefs)
{
    return multigetBody(DavProtocol::CardDav, CardDavNs, QStringLiteral("addressbook-multiget"),
        QStringLiteral("address-data"), hrefs);
}

QByteArray MkcalendarBody(const QString &displayName)
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    declare(xml, DavProtocol::CalDav);
    xml.writeStartElement(CalDavNs, QStringLiteral("mkcalendar"));
    xml.writeStartElement(DavNs, QStringLiteral("set"));
    xml.writeStartElement(DavNs, QStringLiteral("prop"));
    xml.writeTextElement(DavNs, QStringLiteral("displayname"), displayName);
    xml.writeStartElement(CalDavNs, QStringLiteral("supported-calendar-component-set"));
    // An empty element needs no end of its own, so the attribute must follow it directly, and the
    // four ends below close the component set, prop, set and mkcalendar.
    xml.writeEmptyElement(CalDavNs, QStringLiteral("comp"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("VEVENT"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return body;
}

} // namespace tavio::sync
