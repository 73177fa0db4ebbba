A



B

