#include "net/host_resolver.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <arpa/inet.h>

int QtHostResolver::lookup(const std::string& name, Callback callback) {
    return QHostInfo::lookupHost(QString::fromStdString(name), QCoreApplication::instance(),
                                 [callback](const QHostInfo& info) {
                                     if (info.error() == QHostInfo::NoError) {
                                         for (const QHostAddress& a : info.addresses()) {
                                             if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                                                 callback(true, htonl(a.toIPv4Address()));
                                                 return;
                                             }
                                         }
                                     }
                                     callback(false, 0);
                                 });
}

void QtHostResolver::abort(int id) {
    QHostInfo::abortHostLookup(id);
}
