# Included by the fixture scripts: a copy of the sample data's definitions
# and the files they name in WORK/NAME (`root`), its definition folder in
# `define`. Arguments of the including script: DATA, WORK, NAME.
set(root ${WORK}/${NAME})
set(define ${root}/ZELGame/Define)
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${define} ${root}/Image ${root}/Sound ${root}/ZELGame/Story)
file(GLOB sample ${DATA}/ZELGame/Define/*.txt)
file(COPY ${sample} DESTINATION ${define})
file(COPY ${DATA}/Image/Title ${DATA}/Image/Flag ${DATA}/Image/Item DESTINATION ${root}/Image)
file(COPY ${DATA}/Sound/Title.ogg ${DATA}/Sound/Nocturne.ogg ${DATA}/Sound/Click.wav ${DATA}/Sound/Type.wav ${DATA}/Sound/Voice DESTINATION ${root}/Sound)
# The story definitions load first.
file(GLOB story ${DATA}/ZELEvent/Define/*.txt)
file(COPY ${story} DESTINATION ${root}/ZELEvent/Define)
file(COPY ${DATA}/ZELGame/Story DESTINATION ${root}/ZELGame)
