// The connects of the TCP client: the blocking connect on the calling thread, and the connect by name
// that the loop thread runs (a name lookup on the loop's resolver, then one attempt per address). Both
// try every address a name resolves to, in the resolver's order, until one connects: "localhost"
// resolves to ::1 first on many hosts while a server may listen on 127.0.0.1 only.
#include "network/gamenet/TcpClientBase.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <event2/bufferevent.h>
#include <event2/dns.h>
#include <event2/event.h>
#include <event2/util.h>
#include <netinet/in.h>
#include <unistd.h>
#include "network/tools/GameTool.h"

namespace GameNet
{
// A name lookup in flight on the loop's resolver. The resolver answers exactly once, after a cancel
// too (with a cancel status); the lookup is deleted then.
struct TcpAddressLookup
{
    TcpClientBase* client = nullptr;
    TcpConnection* connection = nullptr;  // null once the connection is gone
    evdns_getaddrinfo_request* request = nullptr;
    bool starting = true;  // the resolver may answer before evdns_getaddrinfo returns
    bool answered = false;
    int error = 0;
    TcpAddressList addresses;
};

namespace
{
void TcpAppendAddresses(const evutil_addrinfo* answer, TcpAddressList& addresses)
{
    for (const evutil_addrinfo* entry = answer; entry != nullptr; entry = entry->ai_next)
    {
        if (entry->ai_addr == nullptr || entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        TcpAddress address = {};
        memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
        address.length = socklen_t(entry->ai_addrlen);
        // A hosts file and the resolver's built-in loopback entries may name one address twice.
        bool known = false;
        for (const TcpAddress& other : addresses)
            known = known || (other.length == address.length && memcmp(&other.address, &address.address, address.length) == 0);
        if (!known)
            addresses.push_back(address);
    }
}

std::string TcpDescribeAddress(const TcpAddress& address)
{
    char text[INET6_ADDRSTRLEN] = "?";
    if (address.address.ss_family == AF_INET)
    {
        const sockaddr_in& v4 = reinterpret_cast<const sockaddr_in&>(address.address);
        evutil_inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
        return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    if (address.address.ss_family == AF_INET6)
    {
        const sockaddr_in6& v6 = reinterpret_cast<const sockaddr_in6&>(address.address);
        evutil_inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    return text;
}

// The system's resolver, limited to the address families this device has configured.
bool TcpResolveWithSystem(const char* host, uint16_t port, TcpAddressList& addresses)
{
    char portText[6];
    snprintf(portText, sizeof(portText), "%u", unsigned(port));
    evutil_addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_flags = EVUTIL_AI_ADDRCONFIG;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    evutil_addrinfo* answer = nullptr;
    int error = evutil_getaddrinfo(host, portText, &hints, &answer);
    if (error != 0)
    {
        GameTool::Log("Error while resolving '%s': %s", host, evutil_gai_strerror(error));
        return false;
    }
    TcpAppendAddresses(answer, addresses);
    evutil_freeaddrinfo(answer);
    return true;
}

// A connected blocking socket, or -1 with errno set.
int TcpConnectBlocking(const TcpAddress& address)
{
    int fd = socket(address.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0)
        return fd;
    int error = errno;
    close(fd);
    errno = error;
    return -1;
}
}

void TcpClientBase::SetAddressResolver(AddressResolver resolver)
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    m_AddressResolver = std::move(resolver);
}

int TcpClientBase::Connect(const char* host, int32_t port, uint32_t* netId)
{
    *netId = 0;
    if (host == nullptr)
        return 0;
    // The port's text must stay whole: a cut one would name another port.
    if (port < 0 || port > 65535)
    {
        GameTool::Log("Cannot connect to '%s': port %d is out of range", host, int(port));
        return 0;
    }
    AddressResolver resolver;
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        resolver = m_AddressResolver;
    }
    TcpAddressList addresses;
    if (!(resolver ? resolver(host, uint16_t(port), addresses) : TcpResolveWithSystem(host, uint16_t(port), addresses)))
        return 0;

    int fd = -1;
    std::string failures;
    for (const TcpAddress& address : addresses)
    {
        fd = TcpConnectBlocking(address);
        if (fd >= 0)
            break;
        failures += (failures.empty() ? "" : ", ") + TcpDescribeAddress(address) + ": " + strerror(errno);
    }
    if (fd < 0)
    {
        GameTool::Log("Cannot connect to '%s' port %d: %s", host, int(port),
                      addresses.empty() ? "the name resolved to no address" : failures.c_str());
        return 0;
    }
    evutil_make_socket_nonblocking(fd);
    *netId = OpenNetId();
    PushTask(new TcpTaskAddSyncConnect(fd, *netId));
    return 1;
}

int TcpClientBase::ConnectByName(const char* host, uint16_t port, uint32_t* netId)
{
    *netId = OpenNetId();
    PushTask(new TcpTaskAddAsyncConnect(host, port, *netId));
    return 1;
}

void TcpClientBase::StartLookupLocked(TcpConnection* connection)
{
    TcpAddressList addresses;
    if (connection->port == 0)
    {
        GameTool::Log("net id %u: cannot connect to '%s' port 0", connection->net_id, connection->host.c_str());
        FinishLookupLocked(connection, EVUTIL_EAI_SERVICE, addresses);
        return;
    }
    if (m_AddressResolver)
    {
        int error = m_AddressResolver(connection->host.c_str(), connection->port, addresses) ? 0 : EVUTIL_EAI_FAIL;
        FinishLookupLocked(connection, error, addresses);
        return;
    }

    char portText[6];
    snprintf(portText, sizeof(portText), "%u", unsigned(connection->port));
    evutil_addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    TcpAddressLookup* lookup = new TcpAddressLookup();
    lookup->client = this;
    lookup->connection = connection;
    lookup->request = evdns_getaddrinfo(m_DnsBase, connection->host.c_str(), portText, &hints,
                                        &TcpClientBase::OnLookupDone, lookup);
    lookup->starting = false;
    if (lookup->answered || lookup->request == nullptr)
    {
        // Answered at once: a numeric address, a hosts-file entry or an immediate failure.
        std::unique_ptr<TcpAddressLookup> done(lookup);
        FinishLookupLocked(connection, lookup->answered ? lookup->error : EVUTIL_EAI_FAIL, lookup->addresses);
        return;
    }
    connection->lookup = lookup;
    ++m_LookupsInFlight;
}

void TcpClientBase::OnLookupDone(int result, addrinfo* answer, void* arg)
{
    TcpAddressLookup* lookup = static_cast<TcpAddressLookup*>(arg);
    lookup->error = result;
    if (answer != nullptr)
    {
        TcpAppendAddresses(answer, lookup->addresses);
        evutil_freeaddrinfo(answer);
    }
    lookup->answered = true;
    if (lookup->starting)
        return;  // StartLookupLocked goes on with the answer

    std::unique_ptr<TcpAddressLookup> done(lookup);
    TcpClientBase* self = lookup->client;
    --self->m_LookupsInFlight;
    if (lookup->connection == nullptr)
        return;  // cancelled: the connection is gone
    std::lock_guard<std::mutex> lock(self->m_ConnectionMutex);
    lookup->connection->lookup = nullptr;
    self->FinishLookupLocked(lookup->connection, lookup->error, lookup->addresses);
}

void TcpClientBase::FinishLookupLocked(TcpConnection* connection, int error, TcpAddressList& addresses)
{
    if (error != 0)
    {
        GameTool::Log("DNS error: %s", evutil_gai_strerror(error));
        FailConnectLocked(connection, BEV_EVENT_ERROR);
        return;
    }
    connection->addresses = std::move(addresses);
    connection->next_address = 0;
    ConnectNextLocked(connection);
}

void TcpClientBase::ConnectNextLocked(TcpConnection* connection)
{
    while (connection->next_address < connection->addresses.size())
    {
        const TcpAddress& address = connection->addresses[connection->next_address++];
        if (bufferevent_socket_connect(connection->bev, reinterpret_cast<const sockaddr*>(&address.address),
                                       int(address.length)) == 0)
        {
            // The outcome arrives in OnEvent.
            evutil_make_socket_closeonexec(bufferevent_getfd(connection->bev));
            return;
        }
        GameTool::Log("net id %u: cannot connect to %s: %s", connection->net_id, TcpDescribeAddress(address).c_str(),
                      strerror(errno));
    }
    if (connection->addresses.empty())
        GameTool::Log("net id %u: '%s' resolved to no address", connection->net_id, connection->host.c_str());
    FailConnectLocked(connection, BEV_EVENT_ERROR);
}

void TcpClientBase::RetryConnectLocked(TcpConnection* connection)
{
    const TcpAddress& failed = connection->addresses[connection->next_address - 1];
    GameTool::Log("net id %u: connecting to %s failed; trying the next address", connection->net_id,
                  TcpDescribeAddress(failed).c_str());
    evutil_socket_t fd = bufferevent_getfd(connection->bev);
    bufferevent_setfd(connection->bev, -1);
    if (fd >= 0)
        evutil_closesocket(fd);
    // A connect refused at once disables the bufferevent; the next socket needs it enabled again.
    bufferevent_enable(connection->bev, EV_READ | EV_WRITE);
    ConnectNextLocked(connection);
}

void TcpClientBase::FailConnectLocked(TcpConnection* connection, int32_t reason)
{
    PushEvent(new TcpMessageDisconnect(connection->net_id, reason, kTcpDisconnectEventText));
    DestroyConnectionLocked(connection);
}

void TcpClientBase::ReleaseConnectionLocked(TcpConnection* connection)
{
    // The lookup answers later with a cancel status and then finds no connection.
    if (connection->lookup != nullptr)
    {
        connection->lookup->connection = nullptr;
        evdns_getaddrinfo_cancel(connection->lookup->request);
        connection->lookup = nullptr;
    }
    // Clears the callbacks too, so none that is still deferred reaches the deleted connection.
    bufferevent_free(connection->bev);
}

void TcpClientBase::DrainLookups()
{
    // Cancelled lookups answer through the loop: a few passes without waiting deliver them.
    for (int pass = 0; m_LookupsInFlight > 0 && pass < 16; ++pass)
        event_base_loop(m_Base, EVLOOP_NONBLOCK);
    if (m_LookupsInFlight > 0)
        GameTool::Log("network loop: %d name lookups did not finish", m_LookupsInFlight);
}
}
