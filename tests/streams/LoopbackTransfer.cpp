#include "LoopbackTransfer.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {
void SmallBuffers(int socket)
{
    // Set before listening and before connecting, because the receive buffer bounds the window the
    // handshake offers; an accepted socket takes over the listener's sizes.
    const int size = 8192;
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

bool SendAll(int socket, const std::vector<BYTE>& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        // send() may take only part of the bytes, hence the loop. With MSG_NOSIGNAL a closed peer
        // gives an error here instead of a SIGPIPE that would end the process.
        const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<BYTE> ReceiveAll(int socket)
{
    std::vector<BYTE> bytes;
    BYTE buffer[16384];
    // Reads until the peer ends its side (0) or an error (-1); either way what has arrived is
    // returned.
    for (ssize_t n; (n = recv(socket, buffer, sizeof buffer, 0)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}
}

std::vector<BYTE> TransferPattern(std::size_t size, int seed)
{
    std::vector<BYTE> bytes(size);
    // i * 7 alone repeats every 256 bytes; i / 251 shifts it. With seed 1, offset 0 gives 1 and
    // offset 256 gives 2.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + i / 251 + static_cast<std::size_t>(seed));
    return bytes;
}

CLoopbackTransfer RunLoopbackTransfer(const std::vector<BYTE>& request, const std::vector<BYTE>& reply,
                                      int timeoutMs)
{
    CLoopbackTransfer transfer;
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        return transfer;
    SmallBuffers(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, so bind() lets the system pick one and getsockname() reads it
    // back. Listening before the threads start lets the client connect even if accept() has not
    // been reached yet.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return transfer;
    }
    transfer.port = ntohs(address.sin_port);

    std::atomic<int> done{0};
    std::thread server([&] {
        const int s = accept(listener, nullptr, nullptr);
        if (s >= 0) {
            transfer.serverGot = ReceiveAll(s);
            SendAll(s, reply);
            close(s);
        }
        ++done;
    });
    std::thread client([&] {
        const int c = socket(AF_INET, SOCK_STREAM, 0);
        SmallBuffers(c);
        if (connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && SendAll(c, request)) {
            shutdown(c, SHUT_WR);
            transfer.clientGot = ReceiveAll(c);
        }
        close(c);
        ++done;
    });
    // The event loop runs meanwhile: a capture hands its frames over through it.
    transfer.finished = QTest::qWaitFor([&] { return done == 2; }, timeoutMs);
    if (!transfer.finished)
        shutdown(listener, SHUT_RDWR); // wakes a server still waiting in accept
    server.join();
    client.join();
    close(listener);
    return transfer;
}
