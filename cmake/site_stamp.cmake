# Stamps the page's service worker with its build: run as a script,
#
#   cmake -DSITE=<site> -DFILES=<path>,<path>,... -DTEMPLATE=web/service-worker.js
#         -DOUTPUT=<site>/service-worker.js -P cmake/site_stamp.cmake
#
# writes TEMPLATE to OUTPUT with @FILES@ replaced by each file's digest (the
# first 16 hex digits of its SHA-256, as the worker checks what it fetches)
# and @BUILD@ by a digest of those digests and of the worker itself, so that
# any change to any of them names a new build, and its cache, and nothing
# else does.
cmake_minimum_required(VERSION 3.16)  # @NAME@ in a string is not a variable
string(REPLACE "," ";" files "${FILES}")
file(SHA256 ${TEMPLATE} digest)
set(all "${digest} worker\n")
set(entries "")
foreach(file ${files})
  file(SHA256 ${SITE}/${file} digest)
  string(SUBSTRING ${digest} 0 16 digest)
  list(APPEND entries "\"${file}\": \"${digest}\"")
  string(APPEND all "${digest} ${file}\n")
endforeach()
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 build)
list(JOIN entries ", " entries)
file(READ ${TEMPLATE} text)
string(REPLACE "@BUILD@" "${build}" text "${text}")
string(REPLACE "@FILES@" "{${entries}}" text "${text}")
file(WRITE ${OUTPUT} "${text}")
