/*
 * Opens and drives libpcap handles. Open sets a handle up before activation, then checks the link
 * type, installs a BPF filter built by FrameTypeFilter and makes the handle non-blocking. The
 * returned object owns the handle and keeps its socket for Send. Receiving waits in poll() on the
 * handle's selectable descriptor and then drains what arrived with pcap_dispatch. DispatchReady
 * does this once with a timeout; DispatchUntilWoken loops until a WakePipe is woken. Because the
 * handle is non-blocking, a dispatch never waits, so all waiting happens in poll.
 */
#include "link/pcap/PcapCapture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

#include "link/ArpFrame.h"
#include "link/ReceiveFilter.h"

namespace quillon::pcap {

namespace {

constexpr int kSnapshotLength = static_cast<int>(kMaxFrameLength);

// Sorts activation errors into the failures callers tell apart; CheckPrivilege looks for
// kPermissionDenied to name the adapters it is refused.
OpenFailure FailureOf(int status) {
  switch (status) {
    case PCAP_ERROR_PERM_DENIED:
    case PCAP_ERROR_PROMISC_PERM_DENIED:
      return OpenFailure::kPermissionDenied;
    case PCAP_ERROR_NO_SUCH_DEVICE:
      return OpenFailure::kNoSuchAdapter;
    default:
      return OpenFailure::kOther;
  }
}

std::string ActivationError(pcap_t* handle, int status) {
  const std::string detail = pcap_geterr(handle);
  std::string summary = pcap_statustostr(status);
  // pcap_geterr may hold nothing for a status; the summary alone is then given.
  if (detail.empty()) return summary;
  return summary + ": " + detail;
}

// The frame types the options ask for.
bool InstallFilter(pcap_t* handle, const CaptureOptions& options) {
  // Own type first, then ARP. With both, FrameTypeFilter yields: ldh; jeq own jt=1 jf=0; jeq ARP
  // jt=0 jf=1; accept; drop. An own frame jumps over the ARP test to accept, an ARP frame falls
  // into accept, and anything else skips to drop. With neither type, the program is a lone drop.
  std::vector<std::uint16_t> types;
  if (options.own_type) types.push_back(kOwnFrameType);
  if (options.arp) types.push_back(arp::kFrameType);
  std::vector<bpf_insn> instructions;
  for (const FilterInstruction& in : FrameTypeFilter(types)) {
    instructions.push_back({in.code, in.jump_true, in.jump_false, in.constant});
  }
  // The program points into instructions, which lives until the function returns, after
  // pcap_setfilter has run.
  bpf_program program{};
  program.bf_len = static_cast<unsigned>(instructions.size());
  program.bf_insns = instructions.data();
  return pcap_setfilter(handle, &program) == 0;
}

}  // namespace

WakePipe::WakePipe() {
  int fds[2];
  // When the pipe cannot be made, both descriptors stay -1: Valid reports false and Wake does
  // nothing.
  if (pipe(fds) != 0) return;
  for (int fd : fds) {
    // Non-blocking so that Wake never stalls on a full pipe; close-on-exec so started programs do
    // not inherit either end.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
}

WakePipe::~WakePipe() {
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

void WakePipe::Wake() {
  const char byte = 1;
  if (write_fd_ >= 0) (void)!write(write_fd_, &byte, 1);
}

DriverResult<std::unique_ptr<PcapCapture>> PcapCapture::Open(const std::string& device,
                                                             const CaptureOptions& options) {
  char error[PCAP_ERRBUF_SIZE] = {};
  pcap_t* handle = pcap_create(device.c_str(), error);
  if (!handle) return DriverError{error, OpenFailure::kNoSuchAdapter};
  // Owning the handle at once means every early return below closes it through the destructor.
  std::unique_ptr<PcapCapture> capture(new PcapCapture(handle, device));

  pcap_set_snaplen(handle, kSnapshotLength);
  pcap_set_promisc(handle, options.promiscuous ? 1 : 0);
  pcap_set_immediate_mode(handle, 1);
  pcap_set_buffer_size(handle, options.buffer_bytes);
  const int status = pcap_activate(handle);
  // pcap_activate returns positive values for warnings; only negative ones stop the open.
  if (status < 0) return DriverError{ActivationError(handle, status), FailureOf(status)};
  if (pcap_datalink(handle) != DLT_EN10MB) {
    return DriverError{device + " is not an Ethernet adapter"};
  }
  if (!InstallFilter(handle, options)) {
    return DriverError{std::string("cannot install the receive filter: ") + pcap_geterr(handle)};
  }
  // With PCAP_D_IN the receive loop does not see frames this host sent.
  if (options.inbound_only) pcap_setdirection(handle, PCAP_D_IN);
  if (pcap_setnonblock(handle, 1, error) != 0) return DriverError{error};
  // Taken only after activation, once the handle has its socket.
  capture->socket_ = pcap_fileno(handle);
  return capture;
}

PcapCapture::~PcapCapture() {
  pcap_close(handle_);
}

// What pcap_sendpacket() does, without its error buffer, which the receive loop writes too. One
// socket per adapter also halves what opening and closing an adapter cost: the kernel waits for
// a synchronisation of its own for each packet socket's ring, when it is made and when it goes.
DriverStatus PcapCapture::Send(ByteView frame) {
  const ssize_t sent = write(socket_, frame.data(), frame.size());
  // A partial write is reported as a failure of its own rather than as success.
  if (sent == static_cast<ssize_t>(frame.size())) return DriverOk();
  return DriverError{sent < 0 ? std::generic_category().message(errno)
                              : "the frame went out cut short"};
}

int PcapCapture::Dispatch(const FrameSink& sink) {
  // Captureless, so it converts to the plain function pointer that pcap_dispatch takes; the sink
  // travels through the user pointer and is only read.
  auto deliver = [](u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
    // A frame longer than the snapshot arrives cut: it is longer than any frame may be, and is
    // dropped rather than taken for a shorter one.
    if (header->caplen != header->len) return;
    const auto& receiver = *reinterpret_cast<const FrameSink*>(user);
    receiver(ByteView(bytes, header->caplen));
  };
  // A count of -1 handles every frame already buffered; because the handle is non-blocking, it
  // returns 0 at once when none is there.
  return pcap_dispatch(handle_, -1, deliver,
                       reinterpret_cast<u_char*>(const_cast<FrameSink*>(&sink)));
}

DriverResult<int> PcapCapture::DispatchReady(const FrameSink& sink, int timeout_ms) {
  pollfd capture{pcap_get_selectable_fd(handle_), POLLIN, 0};
  if (capture.fd < 0) return DriverError{"this adapter cannot be waited on"};
  // After a timeout poll returns 0 and Dispatch still runs, finding nothing. An interrupted poll
  // reports zero frames, so the caller simply loops again.
  if (poll(&capture, 1, timeout_ms) < 0) {
    if (errno == EINTR) return 0;
    return DriverError{"poll: " + std::generic_category().message(errno)};
  }
  const int frames = Dispatch(sink);
  if (frames < 0) return DriverError{pcap_geterr(handle_)};
  return frames;
}

DriverStatus PcapCapture::DispatchUntilWoken(const FrameSink& sink, const WakePipe& wake) {
  const int capture_fd = pcap_get_selectable_fd(handle_);
  if (capture_fd < 0) return DriverError{"this adapter cannot be waited on"};
  std::array<pollfd, 2> fds{{{capture_fd, POLLIN, 0}, {wake.ReadFd(), POLLIN, 0}}};
  for (;;) {
    const int ready = poll(fds.data(), fds.size(), -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return DriverError{"poll: " + std::generic_category().message(errno)};
    }
    // The wake end is checked first: once it shows any event, the loop ends even if frames are
    // still waiting.
    if (fds[1].revents != 0) return DriverOk();
    if (fds[0].revents & (POLLERR | POLLNVAL)) {
      return DriverError{"the adapter reported an error"};
    }
    // Only PCAP_ERROR ends the loop; any other count sends it back to poll.
    if (Dispatch(sink) == PCAP_ERROR) return DriverError{pcap_geterr(handle_)};
  }
}

}  // namespace quillon::pcap
