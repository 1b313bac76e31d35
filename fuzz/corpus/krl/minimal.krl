[Unit]
MDLFile = a.obj
