# SPDX-License-Identifier: MIT
# The date of the changelog's first entry, in seconds since 1970-01-01 UTC: the package's files
# and archive members take it (SOURCE_DATE_EPOCH), so that two builds of one commit give the same
# bytes whenever and wherever they run.
#   date_du_changelog(CHANGELOG VARIABLE)

function(date_du_changelog changelog variable)
  file(STRINGS "${changelog}" signatures REGEX "^ -- ")
  list(GET signatures 0 signature)
  set(mois Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT signature MATCHES
      "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${changelog}: no date in its first entry's signature: ${signature}")
  endif()
  set(champs)
  foreach(n RANGE 1 9)
    list(APPEND champs "${CMAKE_MATCH_${n}}")
  endforeach()
  list(GET champs 0 j)
  list(GET champs 1 nom_mois)
  list(FIND mois ${nom_mois} m)
  list(GET champs 2 a)
  # Days since 1970-01-01 of a date of the proleptic Gregorian calendar, from the year that
  # starts in March (so that a leap day is the year's last).
  math(EXPR m "${m} + 1")
  if(m LESS_EQUAL 2)
    math(EXPR a "${a} - 1")
  endif()
  math(EXPR ere "${a} / 400")
  math(EXPR annee_ere "${a} - ${ere} * 400")
  math(EXPR jour_annee "(153 * ((${m} + 9) % 12) + 2) / 5 + ${j} - 1")
  math(EXPR jour_ere
    "${annee_ere} * 365 + ${annee_ere} / 4 - ${annee_ere} / 100 + ${jour_annee}")
  math(EXPR jours "${ere} * 146097 + ${jour_ere} - 719468")
  list(SUBLIST champs 3 -1 heure)
  list(TRANSFORM heure REPLACE "^0([0-9])$" "\\1")  # "08" is 8
  list(GET heure 0 h)
  list(GET heure 1 mi)
  list(GET heure 2 s)
  list(GET heure 3 signe)
  list(GET heure 4 dh)
  list(GET heure 5 dm)
  # The local time less its offset from UTC.
  math(EXPR secondes
    "${jours} * 86400 + ${h} * 3600 + ${mi} * 60 + ${s} ${signe} -1 * (${dh} * 3600 + ${dm} * 60)")
  set(${variable} ${secondes} PARENT_SCOPE)
endfunction()
