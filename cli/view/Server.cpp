#include "Server.h"

#include "ProfileRoute.h"
#include "Query.h"
#include "Relief.h"
#include "ServedFile.h"
#include "base/Error.h"
#include "cli/common/Program.h"
#include "cli/common/TerrainOptions.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <httplib.h>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace view {

namespace {

void Report(const std::string &message) { cli::Report("view: " + message); }

constexpr std::size_t kThreads = 32;
constexpr time_t kKeepAliveSeconds = 1;

// The body as it is. Given the body itself, httplib compresses any text
// or JSON anew for every request, with brotli at its slowest setting (3 s
// for the page's bundle on this machine), a cost a loopback connection
// never repays; a body given by a provider of known length it leaves alone.
void SendAsIs(httplib::Response &response,
              std::shared_ptr<const std::string> body, const char *type) {
  const std::size_t size = body->size();
  response.set_content_provider(
      size, type,
      [body = std::move(body)](std::size_t offset, std::size_t length,
                               httplib::DataSink &sink) {
        return sink.write(body->data() + offset, length);
      });
}

void Json(httplib::Response &response, std::string body) {
  SendAsIs(response, std::make_shared<const std::string>(std::move(body)),
           "application/json");
}

void BadQuery(httplib::Response &response, const std::string &message) {
  response.status = 400;
  Json(response, nlohmann::json{{"error", message}}.dump());
}

// The relief, drawn once on first asking: a large map's hillshade takes a
// while, and the URL should not wait for it.
class ReliefPicture {
public:
  explicit ReliefPicture(const ServedMap &map) : map_(map) {}
  // The PNG, or "" with `error` set.
  const std::string &Png(std::string &error) {
    std::call_once(once_, [this] {
      try {
        png_ = ReliefPng(ReliefGrid(map_.Grid()), map_.Dems());
      } catch (const base::Error &e) {
        error_ = e.what();
      }
    });
    error = error_;
    return png_;
  }

private:
  const ServedMap &map_;
  std::once_flag once_;
  std::string png_, error_;
};

void AnswerPoint(const ServedMap &map, const httplib::Request &request,
                 httplib::Response &response) {
  CLI::App app;
  double x = 0, y = 0;
  const CLI::Validator any =
      cli::Within(-std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::max(), "a finite number");
  cli::AddNumber(app, "--x", x, "easting or longitude", any)->required();
  cli::AddNumber(app, "--y", y, "northing or latitude", any)->required();
  const std::string error = ParseQuery(app, request.params);
  if (!error.empty())
    return BadQuery(response, error);
  const std::optional<CellValues> cell = map.At(x, y);
  if (!cell) {
    response.status = 404;
    return Json(response, nlohmann::json{{"error", "outside the map"}}.dump());
  }
  nlohmann::json values = nlohmann::json::object();
  for (const auto &[band, value] : cell->bands)
    values[band] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
  nlohmann::json answer{{"col", cell->col},
                        {"row", cell->row},
                        {"lat", cell->lat},
                        {"lon", cell->lon},
                        {"values", values}};
  Json(response, answer.dump());
}

// Ends the server on SIGINT or SIGTERM, which every thread but this one
// blocks.
class SignalWatch {
public:
  explicit SignalWatch(httplib::Server &server) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this, &server] {
      const timespec tick{0, 200L * 1000 * 1000};
      while (!done_) {
        const int signal = sigtimedwait(&signals_, nullptr, &tick);
        if (signal == SIGINT || signal == SIGTERM) {
          server.stop();
          return;
        }
      }
    });
  }
  ~SignalWatch() {
    done_ = true;
    thread_.join();
  }
  SignalWatch(const SignalWatch &) = delete;
  SignalWatch &operator=(const SignalWatch &) = delete;

private:
  sigset_t signals_{};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// xdg-open in the background; its outcome is the desktop's business.
void OpenInDesktop(const std::string &url) {
  std::string program = "xdg-open";
  std::string argument = url;
  char *argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int error =
      posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    Report(std::string("--open: cannot run xdg-open: ") + std::strerror(error));
    return;
  }
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

std::string UrlHost(const std::string &host) {
  return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

// What the routes answer from, alive while the server runs.
struct Served {
  const ServedMap &map;
  const ServedFile &mapFile;
  ReliefPicture &relief;
  const std::string &description;
  const std::vector<PageFile> &page;
};

void AnswerRelief(const ServedMap &map, ReliefPicture &relief,
                  httplib::Response &response) {
  std::string error = "no DEM";
  if (!map.Dems().empty()) {
    error.clear();
    const std::string &png = relief.Png(error);
    if (error.empty())
      return response.set_content(png, "image/png");
  }
  response.status = 404;
  Json(response, nlohmann::json{{"error", error}}.dump());
}

// The only routes: no mount point, nothing a request names is opened.
void AddRoutes(httplib::Server &server, const Served &served) {
  const ServedMap &map = served.map;
  const ServedFile &mapFile = served.mapFile;
  ReliefPicture &relief = served.relief;
  const std::string &description = served.description;
  for (const PageFile &file : served.page) {
    auto bytes = std::make_shared<const std::string>(file.bytes);
    server.Get(file.route, [bytes, &file](const httplib::Request &,
                                          httplib::Response &response) {
      SendAsIs(response, bytes, file.contentType.c_str());
    });
  }
  server.Get("/map.tif",
             [&mapFile](const httplib::Request &q, httplib::Response &r) {
               mapFile.Answer(q, r);
             });
  server.Get("/api/map", [&description](const httplib::Request &,
                                        httplib::Response &response) {
    Json(response, description);
  });
  server.Get("/relief.png", [&relief, &map](const httplib::Request &,
                                            httplib::Response &response) {
    AnswerRelief(map, relief, response);
  });
  server.Get("/api/point",
             [&map](const httplib::Request &q, httplib::Response &r) {
               AnswerPoint(map, q, r);
             });
  server.Get("/api/profile",
             [&map](const httplib::Request &q, httplib::Response &r) {
               const ProfileAnswer answer = AnswerProfile(map, q.params);
               r.status = answer.status;
               Json(r, answer.json);
             });
  server.set_exception_handler([](const httplib::Request &,
                                  httplib::Response &response,
                                  const std::exception_ptr &failure) {
    std::string message = "unknown failure";
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception &e) {
      message = e.what();
    } catch (...) {
    }
    response.status = 500;
    Json(response, nlohmann::json{{"error", message}}.dump());
  });
}

} // namespace

int Serve(const ServeRequest &request, const ServedMap &map,
          const std::vector<PageFile> &page) {
  const ServedFile mapFile(request.mapFile, "image/tiff");
  ReliefPicture relief(map);
  const std::string description = map.Json();

  httplib::Server server;
  // A browser, or a reader of tiles, keeps its connections open between
  // requests, and each open connection holds a thread: more threads than
  // the machine has cores, and idle connections let go soon.
  server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  AddRoutes(server, {map, mapFile, relief, description, page});

  // Blocked before the server starts its threads, so that they inherit it.
  const SignalWatch watch(server);
  const Listen &at = request.listen;
  const int port = at.port == 0
                       ? server.bind_to_any_port(at.host)
                       : (server.bind_to_port(at.host, at.port) ? at.port : -1);
  if (port < 0) {
    Report("--listen: cannot listen on " + UrlHost(at.host) + ":" +
           std::to_string(at.port));
    return 1;
  }
  const std::string url =
      "http://" + UrlHost(at.host) + ":" + std::to_string(port) + "/";
  for (const std::string &note : map.Notes())
    Report(note);
  std::printf("%s\n", url.c_str());
  if (std::fflush(stdout) != 0) {
    Report("error writing standard output");
    return 1;
  }
  if (request.open)
    OpenInDesktop(url);
  // Drawn while the browser starts, so that the page does not wait for it.
  std::thread drawRelief([&relief, &map] {
    std::string ignored; // the route reports it
    if (!map.Dems().empty())
      relief.Png(ignored);
  });
  server.listen_after_bind();
  drawRelief.join();
  return 0;
}

} // namespace view
