// Converts each benchmark model several times with the real binary and prints, for each, the
// median whole-process time and peak memory, beside `wc -l` on the same file in the same run.
//   mesurer WYRZAB FOLDER [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Mesure {
  double secondes = 0;
  long kilo_octets = 0;
  int statut = -1;
};

// Runs `argv` with standard input from `entree` (or /dev/null) and output thrown away.
Mesure lancer(const std::vector<std::string>& argv, const std::string& entree,
              const std::string& dossier) {
  const auto debut = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dossier.c_str()) != 0) _exit(127);
    const int in = open(entree.empty() ? "/dev/null" : entree.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int etat = 0;
  rusage usage{};
  wait4(pid, &etat, 0, &usage);
  const auto fin = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(fin - debut).count(), usage.ru_maxrss,
          WIFEXITED(etat) ? WEXITSTATUS(etat) : -1};
}

double mediane(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: mesurer WYRZAB FOLDER [RUNS]\n";
    return 2;
  }
  const std::string binaire = argv[1];
  const std::string dossier = argv[2];
  const int essais = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  std::printf("%-12s %12s %10s %12s %10s %8s %7s\n", "model", "wyrzab (ms)", "peak (MB)",
              "wc -l (ms)", "records", "ratio", "status");
  for (const std::string modele : {"petit", "typique", "adversaire"}) {
    const std::string dialogue = dossier + "/" + modele + ".dialogue";
    std::ofstream(dialogue) << modele << ".wyr\n" << modele << ".zab\n";
    std::vector<double> temps, temps_wc;
    long pic = 0;
    int statut = 0;
    for (int i = 0; i < essais; ++i) {
      const Mesure m = lancer({binaire}, dialogue, dossier);
      temps.push_back(m.secondes);
      pic = std::max(pic, m.kilo_octets);
      statut = std::max(statut, m.statut);
      temps_wc.push_back(lancer({"/usr/bin/wc", "-l", modele + ".wyr"}, "", dossier).secondes);
    }
    std::ifstream fichier(dossier + "/" + modele + ".wyr");
    const long lignes =
        std::count(std::istreambuf_iterator<char>(fichier), std::istreambuf_iterator<char>(), '\n');
    const double t = mediane(temps), t_wc = mediane(temps_wc);
    std::printf("%-12s %12.1f %10.1f %12.1f %10ld %8.2f %7d\n", modele.c_str(), t * 1e3,
                pic / 1024.0, t_wc * 1e3, lignes, t / t_wc, statut);
  }
  return 0;
}
