# The files quenmarch-pictures writes below the data folder; the same list as
# GetSamplePictures() and GetSampleFiles() (a test compares them).
set(sample_pictures
    Image/Title/Back.png
    Image/Title/Dusk.png
    Image/Title/Lake.png
    Image/Title/Half.png
    Image/Title/Ball.png
    Image/Title/Star.png
    Image/Title/Card.png
    Image/Title/Digits.png
    Image/Title/Plate.png
    Image/Title/PlateLit.png
    Image/Title/PlateDown.png
    Image/Title/Sign.psx
    Image/Rule/Ramp.png
    Image/Rule/Radial.png
    Image/Rule/Spiral.png
    Image/Effect/Snow.png
    Image/Effect/Cloud.png
    Image/Effect/Sepia.png
    Model/Checker.png
    Model/Globe.png
    Model/Rings.png
)
